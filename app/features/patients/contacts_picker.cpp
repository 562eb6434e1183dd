/*
 * Finds the contacts picker published in the lookup above a context; without one, it returns a
 * single shared picker whose every pick fails.
 */
#include "features/patients/contacts_picker.h"

#include "lookup/lookup.h"

namespace {

class NoContactsService final : public ContactsPicker
{
public:
    QCoro::Task<std::optional<PickedContact>> pickContact() override
    {
        throw ContactsPickerError("no contacts service is registered on this platform");
        // This co_return makes the function a coroutine, so the exception reaches the task's
        // promise rather than leaving the call itself.
        co_return std::nullopt;
    }
};

} // namespace

ContactsPicker::~ContactsPicker() = default;

ContactsPicker *ContactsPicker::of(const QObject *context)
{
    if (Lookup *found = Lookup::of(context); found && found->has<ContactsPicker>())
        return found->get<ContactsPicker>();
    static NoContactsService none;
    return &none;
}
