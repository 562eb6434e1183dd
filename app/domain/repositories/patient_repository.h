#pragma once

// Published for lookup beside the other long-lived objects; it has no operations yet: the screens
// read and write patients through the server client directly.
class PatientRepository
{
public:
    virtual ~PatientRepository() = default;
};
