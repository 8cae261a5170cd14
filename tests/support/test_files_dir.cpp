// SPDX-License-Identifier: GPL-2.0-or-later
// The C++ views of test_files.h that need more than a few lines.
#include "test_files.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

namespace testfiles {

std::vector<std::string> in_dir(const std::string &dir, const char *suffix)
{
    std::vector<std::string> names;
    const size_t n = suffix != nullptr ? std::strlen(suffix) : 0;
    // A folder that cannot be opened gives an empty list.
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.empty() || name[0] == '.')
                continue;
            // The length test keeps name.size() - n from wrapping, and also drops a name that is
            // nothing but the suffix.
            if (n != 0 && (name.size() <= n || name.compare(name.size() - n, n, suffix) != 0))
                continue;
            names.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

RawFrames raw_frames(const std::string &name)
{
    RawFrames r;
    const std::string path = fixture(name);
    r.asc = hex(path + ".asc");
    const std::vector<uint8_t> file = read_file(path);
    size_t at = 0;
    for (uint32_t size : sizes(path + ".sizes")) {
        // Sizes 300 and 200 cut bytes 0-299 and 300-499. A zero size or one running past the file
        // ends the cutting, and the frames before it are kept.
        if (size == 0 || at + size > file.size())
            break;
        r.frames.emplace_back(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size));
        at += size;
    }
    return r;
}

}  // namespace testfiles
