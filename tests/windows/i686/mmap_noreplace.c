/* Preloaded into 32-bit Wine run through qemu-user (qemu 7.2): qemu treats MAP_FIXED_NOREPLACE
 * as a hint and maps elsewhere when the address is taken, where the kernel fails with EEXIST.
 * Wine then believes it has the address it asked for ("failed to map the shared user data").
 * Here such a result is unmapped and the call fails with EEXIST, as on a real kernel. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/mman.h>
#include <sys/types.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

static void* checked(void* want, void* got, size_t length, int flags)
{
    if ((flags & MAP_FIXED_NOREPLACE) && got != MAP_FAILED && got != want) {
        munmap(got, length);
        errno = EEXIST;
        return MAP_FAILED;
    }
    return got;
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    static void* (*real)(void*, size_t, int, int, int, off_t);
    if (!real)
        real = (void* (*)(void*, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap");
    return checked(addr, real(addr, length, prot, flags, fd, offset), length, flags);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off64_t offset)
{
    static void* (*real)(void*, size_t, int, int, int, off64_t);
    if (!real)
        real = (void* (*)(void*, size_t, int, int, int, off64_t))dlsym(RTLD_NEXT, "mmap64");
    return checked(addr, real(addr, length, prot, flags, fd, offset), length, flags);
}
