#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// A root test process passes every permission check; this takes the
// file-permission overrides out of the calling thread's effective
// capabilities (threads it starts meanwhile inherit that), so that a
// read-only folder or an unreadable file is one for the engine too.
// Nothing to do for other users.
class PermissionsApply {
public:
    PermissionsApply()
    {
        if (::geteuid() != 0)
            return;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (::syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_active = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~PermissionsApply()
    {
        if (!m_active)
            return;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        ::syscall(SYS_capset, &header, m_saved);
    }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;
    bool effective() const { return ::geteuid() != 0 || m_active; }

private:
    __user_cap_data_struct m_saved[2] {};
    bool m_active = false;
};
