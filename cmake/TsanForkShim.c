/*
 * Linked into every program of a ThreadSanitizer build, and nowhere else.
 *
 * QProcess starts its children with a vfork-like clone (CLONE_VM and
 * CLONE_VFORK: the child borrows the parent's memory until it calls exec).
 * The thread checker's clone interceptor takes every such clone for a fork
 * and runs its after-fork bookkeeping inside the borrowed memory, which
 * corrupts the parent's own state: from then on the thread that started a
 * child loses its lock releases, and correctly locked code is reported as
 * racy. This clone() comes before the interceptor and turns a vfork-like
 * clone into a plain fork-like one, which the checker handles; the child
 * only execs, so it behaves the same.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/types.h>

typedef int (*CloneFunction)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    /* The optional arguments are read as the C library reads them: only
       the flags say which of them the call passed and the kernel uses. */
    va_list more;
    va_start(more, arg);
    pid_t* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* childTid = va_arg(more, pid_t*);
    va_end(more);

    /* Two jobs may start their tools at once: the looked-up function is
       kept atomically (this file is itself checked). */
    static CloneFunction cached = NULL;
    CloneFunction next = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
    if (!next) {
        next = (CloneFunction)dlsym(RTLD_NEXT, "clone");
        __atomic_store_n(&cached, next, __ATOMIC_RELEASE);
    }
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
