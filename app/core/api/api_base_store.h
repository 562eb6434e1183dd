#pragma once

#include <QString>

#include <optional>

// Where the preference `api_base` (a server address overriding the built-in one) is kept. The
// session's preferences implement it; the client only reads it and drops a retired address.
class ApiBaseStore
{
public:
    virtual ~ApiBaseStore() = default;

    virtual std::optional<QString> apiBase() const = 0;
    virtual void removeApiBase() = 0;
};
