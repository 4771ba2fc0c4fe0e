/*
 * Checks, from a table of addresses and expected names, that an absolute address yields its last
 * path segment and other text comes back unchanged.
 */
#include <gtest/gtest.h>

#include "core/UrlUtilities.h"

TEST(UrlUtilitiesTest, FileNameOfAnAbsoluteAddressElseTheTextItself) {
    struct Case {
        const char* url;
        const char* name;
    };
    // The query and fragment are cut off, and a path that is absent or ends in a slash gives an
    // empty name. A raw space becomes %20, but an existing %20 is not escaped twice. A drive path
    // or "http:" without slashes does not count as absolute.
    for (Case c : {
             Case{"https://cdn.example.com/configs/TagConfig-2.zip", "TagConfig-2.zip"},
             Case{"https://cdn.example.com/configs/TagConfig-2.zip?v=3#top", "TagConfig-2.zip"},
             Case{"http://host:8080/a/b/c.zip", "c.zip"},
             Case{"https://host/dir/", ""},
             Case{"https://host", ""},
             Case{"http://host/a%20b.zip", "a%20b.zip"},
             Case{"http://host/a b.zip", "a%20b.zip"},
             Case{"file:///data/local/config.zip", "config.zip"},
             Case{"TagConfig-builtin-1.0.zip", "TagConfig-builtin-1.0.zip"},
             Case{"configs/TagConfig-2.zip", "configs/TagConfig-2.zip"},
             Case{"/configs/TagConfig-2.zip", "/configs/TagConfig-2.zip"},
             Case{"C:\\configs\\a.zip", "C:\\configs\\a.zip"},
             Case{"http:no-slashes.zip", "http:no-slashes.zip"},
             Case{"", ""},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlUtilities::GetFileNameByUrl(c.url), c.name);
    }
}
