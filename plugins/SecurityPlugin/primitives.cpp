// SecurityPlugin: the checks that the core and other modules ask for. The image can turn an access off, but
// only the user can turn it on again.
#include <algorithm>

#include "gorvel/module.h"
#include "policy.h"

namespace gorvel::security {
namespace {

template <Access Subject, class... Ignored>
int secIsAllowed(Ignored...) {
    return isAllowed(Subject);
}

template <Access Subject>
int secDisable() {
    forbid(Subject);
    return 1;
}

template <bool (*Allows)(std::string_view), class... Ignored>
int secAllowsPath(const char* path, int32_t length, Ignored...) {
    return Allows({path, static_cast<size_t>(std::max(length, 0))});
}

// Files have no types here, so there is nothing to guard.
int secAllowsFileType(const char*, int32_t) { return 1; }

void primitiveGetSecureUserDirectory() { Call{0}.answerString(secureDirectory()); }
void primitiveGetUntrustedUserDirectory() { Call{0}.answerString(untrustedUserDirectory()); }
void primitiveCanWriteImage() { Call{0}.answerBoolean(isAllowed(Access::ImageWrites)); }

void primitiveDisableImageWrite() {
    forbid(Access::ImageWrites);
    Call{}.answerReceiver();
}

int initialiseModule() {
    loadSecurityDirectories();
    return 1;
}

// The module stays for as long as it forbids anything: where it is missing, everything is allowed.
int shutdownModule() {
    return isAllowed(Access::Files) && isAllowed(Access::ImageWrites) && isAllowed(Access::Sockets);
}

}  // namespace

// clang-format off
GORVEL_MODULE(SecurityPlugin, "SecurityPlugin 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(shutdownModule),
    GORVEL_ROW(primitiveGetSecureUserDirectory),
    GORVEL_ROW(primitiveGetUntrustedUserDirectory),
    GORVEL_ROW(primitiveCanWriteImage),
    GORVEL_ROW(primitiveDisableImageWrite),
    {"secHasFileAccess", +secIsAllowed<Access::Files>},
    {"secDisableFileAccess", secDisable<Access::Files>},
    {"secHasSocketAccess", +secIsAllowed<Access::Sockets>},
    {"secDisableSocketAccess", secDisable<Access::Sockets>},
    {"secCanWriteImage", +secIsAllowed<Access::ImageWrites>},
    {"secCanRenameImage", +secIsAllowed<Access::ImageWrites>},
    {"secCanListenOnPort", +secIsAllowed<Access::Sockets, const void*, int32_t>},
    {"secCanConnectToPort", +secIsAllowed<Access::Sockets, uint32_t, int32_t>},
    {"secCanCreateSocketOfType", +secIsAllowed<Access::Sockets, int32_t, int32_t>},
    {"secCanCreatePathOfSize", +secAllowsPath<allowsDirectory>},
    {"secCanListPathOfSize", +secAllowsPath<allowsDirectory>},
    {"secCanDeletePathOfSize", +secAllowsPath<allowsDirectory>},
    {"secCanOpenFileOfSizeWritable", +secAllowsPath<allowsFile, int>},
    {"secCanOpenAsyncFileOfSizeWritable", +secAllowsPath<allowsFile, int>},
    {"secCanDeleteFileOfSize", +secAllowsPath<allowsFile>},
    {"secCanRenameFileOfSize", +secAllowsPath<allowsFile>},
    {"secCanGetFileTypeOfSize", secAllowsFileType},
    {"secCanSetFileTypeOfSize", secAllowsFileType})
// clang-format on

}  // namespace gorvel::security
