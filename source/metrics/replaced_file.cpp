/*
 * Replaces a file whole. start_replacing splits the path into its folder and base name. It then
 * creates ".BASE.XXXXXX" in that folder with mkostemp and widens the mode to 0644. The caller
 * writes the new content to file.fd. finish_replacing closes the file and renames it over the
 * path, and abandon_replacing closes and removes the temporary file instead.
 */
#include "replaced_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int start_replacing(replaced_file& file, const char* path) {
    file.path = path;
    file.fd = -1;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash == nullptr ? path : slash + 1;
    if (*base == '\0')
        return EISDIR;
    // For example, "a/b" gives folder "a" (size 1), "b" gives "." and "/b" gives "/" (shown as 1
    // character, since slash - path would be 0).
    const int folder_size = slash == nullptr ? 1 : static_cast<int>(slash - path);
    const char* folder = slash == nullptr ? "." : (slash == path ? "/" : path);
    const int folder_shown = slash == path ? 1 : folder_size;
    if (std::snprintf(file.folder, sizeof file.folder, "%.*s", folder_shown, folder) >=
            static_cast<int>(sizeof file.folder) ||
        std::snprintf(file.temporary, sizeof file.temporary, "%s/.%s.XXXXXX", file.folder, base) >=
            static_cast<int>(sizeof file.temporary))
        return ENAMETOOLONG;
    file.fd = mkostemp(file.temporary, O_CLOEXEC);
    if (file.fd < 0)
        return errno;
    // mkostemp creates the file as 0600, which the collector, running as another user, could not
    // read.
    if (fchmod(file.fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) != 0) {
        const int error = errno;
        abandon_replacing(file);
        return error;
    }
    return 0;
}

int finish_replacing(replaced_file& file) {
    int error = 0;
    // A close error can report a failed earlier write, so the rename happens only after a clean
    // close.
    if (close(file.fd) != 0)
        error = errno;
    file.fd = -1;
    if (error == 0 && rename(file.temporary, file.path) != 0)
        error = errno;
    // On any failure the temporary file is removed, and the file at path stays as it was.
    if (error != 0)
        (void)unlink(file.temporary);
    return error;
}

void abandon_replacing(replaced_file& file) {
    if (file.fd >= 0)
        (void)close(file.fd);
    file.fd = -1;
    (void)unlink(file.temporary);
}
