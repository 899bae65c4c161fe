#pragma once

#include "platform/SystemInfo.h"

#include <QString>

#include <stdexcept>

namespace core {

// "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"; a service pack, where
// there is one, follows the product name as " Service Pack N".
QString FormatOsDescription(const platform::TOsVersion& os);

// The running system's description, computed afresh.
QString OsDescription();

// The language tag ("tr-TR") of a POSIX locale name ("tr_TR.UTF-8@euro"); "en-US" for no name or
// the C locale; "xx" for a name that is not a known language and region.
QString LocaleTag(const QString& posixName);

// The user's locale as a language tag, "xx" when it is not known.
QString UserLocaleName();

// A machine identity that is not a machine id.
class MachineIdError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's own identity for this machine, derived from the machine id (32 hexadecimal
// digits) with HMAC-SHA256 keyed by the machine id over the program's application id, in the
// form of a version-4 GUID ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"). The machine id itself
// cannot be recovered from it. Throws MachineIdError for a malformed id.
QString AppSpecificMachineGuid(const QString& machineId);

// The identity sent with the update check: AppSpecificMachineGuid of the machine's id, or ""
// when the machine has none. Throws MachineIdError for a malformed one.
QString ReadMachineGuid();

} // namespace core
