// An empty mount table. libmpeg3 reads it only to find a DVD drive, and Windows has no such header.
#pragma once

struct mntent {
    char* mnt_fsname;
};

#define MOUNTED ""
#define setmntent(path, mode) 0
#define getmntent(table) 0
#define endmntent(table) 0
