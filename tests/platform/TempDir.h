/*
 * Creates a unique directory by letting mkdtemp fill in the XXXXXX of the template, and deletes
 * the whole tree on destruction. Copying is deleted, so one object owns each directory.
 */
#pragma once
// A fresh folder under /tmp for one test, deleted afterwards.
#include <cstdlib>
#include <string>

#include "platform/Files.h"

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/quillory-test-XXXXXX";
        const char* p = mkdtemp(tmpl);
        // If mkdtemp fails, the path stays empty and nothing is deleted later.
        mPath = p ? p : "";
    }
    ~TempDir() {
        if (!mPath.empty()) plat::DeleteTree(mPath);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};
