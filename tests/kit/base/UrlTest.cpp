#include "kit/base/Url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kit::Url;

Url url(const std::string& text) {
    auto u = Url::parse(text);
    EXPECT_TRUE(u) << text;
    return u ? *u : *Url::parse("about:blank");
}

TEST(Url, ParsesEachComponentAndGivesBackItsText) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::optional<int> port;
        const char* encodedPath;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
    };
    const Case cases[] = {
        {"http://api.example.com/api/jorv/list",
         "http",
         "api.example.com",
         {},
         "/api/jorv/list",
         {},
         {}},
        {"https://user:secret@h.example:8443/a/b.mp4?sig=x%2By&e=1#t=3", "https", "h.example", 8443,
         "/a/b.mp4", "sig=x%2By&e=1", "t=3"},
        {"http://[::1]:8080/", "http", "::1", 8080, "/", {}, {}},
        {"http://127.0.0.1", "http", "127.0.0.1", {}, "", {}, {}},
        {"http://h:/p", "http", "h", {}, "/p", {}, {}},
        {"HTTPS://Media.Example/X", "HTTPS", "Media.Example", {}, "/X", {}, {}},
        {"file:///tmp/clip%2001.mp4", "file", "", {}, "/tmp/clip%2001.mp4", {}, {}},
        {"mailto:someone@example.com", "mailto", "", {}, "someone@example.com", {}, {}},
        {"http://h/p?", "http", "h", {}, "/p", "", {}},
        {"http://h/p?a=1?b=/c#x?y/z", "http", "h", {}, "/p", "a=1?b=/c", "x?y/z"},
        {"../up/one?x", "", "", {}, "../up/one", "x", {}},
        {"//cdn.example/k", "", "cdn.example", {}, "/k", {}, {}},
        {"#only", "", "", {}, "", {}, "only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto u = Url::parse(c.text);
        ASSERT_TRUE(u);
        EXPECT_EQ(u->scheme(), c.scheme);
        EXPECT_EQ(u->host(), c.host);
        EXPECT_EQ(u->port(), c.port);
        EXPECT_EQ(u->encodedPath(), c.encodedPath);
        EXPECT_EQ(u->query(), c.query);
        EXPECT_EQ(u->fragment(), c.fragment);
        EXPECT_EQ(u->isAbsolute(), std::string(c.scheme) != "");
        EXPECT_EQ(u->absoluteString(), c.text);
    }
}

TEST(Url, RejectsTextThatIsNotAnAddress) {
    const char* cases[] = {
        "",
        "http://h/a b",
        "http://h/\xe4\xb8\xad",
        "http://h/tab\there",
        "http://h/%zz",
        "http://h/100%",
        "http://h/%4",
        "http://h/a\"b",
        "http://h/{x}",
        "http://h/a#b#c",
        "http://h:99999/",
        "http://h:80x/",
        "http://[::1/",
        "http://[::1]x/",
        "http://ho st/",
        "1http://h/",
        "ht_tp://h/",
        ":no-scheme",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Url::parse(text)) << Url::parse(text)->absoluteString();
    }
}

TEST(Url, DecodesThePathAndFindsItsLastComponentAndExtension) {
    struct Case {
        const char* text;
        const char* path;
        const char* last;
        const char* extension;
    };
    const Case cases[] = {
        {"http://h/video/%E6%B8%B8%20clip.MP4", "/video/游 clip.MP4", "游 clip.MP4", "MP4"},
        {"http://h/a/b.tar.gz?name=x.jpg#y.png", "/a/b.tar.gz", "b.tar.gz", "gz"},
        {"http://h/dir.d/file", "/dir.d/file", "file", ""},
        {"http://h/a/b/", "/a/b/", "b", ""},
        {"http://h/covers.d/", "/covers.d/", "covers.d", "d"},
        {"http://h/", "/", "/", ""},
        {"http://h", "", "", ""},
        {"http://h/.profile", "/.profile", ".profile", ""},
        {"http://h/name.", "/name.", "name.", ""},
        {"http://h/a%2Fb.txt", "/a/b.txt", "a/b.txt", "txt"},
        {"file:///tmp/x.mov", "/tmp/x.mov", "x.mov", "mov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Url u = url(c.text);
        EXPECT_EQ(u.path(), c.path);
        EXPECT_EQ(u.lastPathComponent(), c.last);
        EXPECT_EQ(u.pathExtension(), c.extension);
    }
}

TEST(Url, SwapsTheSchemeAndKeepsEverythingElse) {
    struct Case {
        const char* text;
        const char* scheme;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"http://m.example:8080/v/a.mp4?sig=1#t", "streaming",
         "streaming://m.example:8080/v/a.mp4?sig=1#t"},
        {"streaming://m.example/v/a.mp4", "http", "http://m.example/v/a.mp4"},
        {"file:///tmp/a.mp4", "x-local+v1.0", "x-local+v1.0:///tmp/a.mp4"},
        {"http://h/", "", std::nullopt},
        {"http://h/", "9p", std::nullopt},
        {"http://h/", "with space", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " -> " + c.scheme);
        auto swapped = url(c.text).withScheme(c.scheme);
        ASSERT_EQ(swapped.has_value(), c.want.has_value());
        if (swapped) {
            EXPECT_EQ(swapped->absoluteString(), *c.want);
        }
    }
}

TEST(Url, ResolvesReferencesAgainstABase) {
    struct Case {
        const char* base;
        const char* reference;
        const char* want;
    };
    const Case cases[] = {
        // The normal and abnormal examples of RFC 3986, section 5.4.
        {"http://a/b/c/d;p?q", "g:h", "g:h"},
        {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
        {"http://a/b/c/d;p?q", "/g", "http://a/g"},
        {"http://a/b/c/d;p?q", "//g", "http://g"},
        {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
        {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
        {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
        {"http://a/b/c/d;p?q", "g#s", "http://a/b/c/g#s"},
        {"http://a/b/c/d;p?q", "g?y#s", "http://a/b/c/g?y#s"},
        {"http://a/b/c/d;p?q", ";x", "http://a/b/c/;x"},
        {"http://a/b/c/d;p?q", "g;x", "http://a/b/c/g;x"},
        {"http://a/b/c/d;p?q", "g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
        {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
        {"http://a/b/c/d;p?q", "./", "http://a/b/c/"},
        {"http://a/b/c/d;p?q", "..", "http://a/b/"},
        {"http://a/b/c/d;p?q", "../", "http://a/b/"},
        {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
        {"http://a/b/c/d;p?q", "../..", "http://a/"},
        {"http://a/b/c/d;p?q", "../../", "http://a/"},
        {"http://a/b/c/d;p?q", "../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "../../../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
        {"http://a/b/c/d;p?q", "/../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g."},
        {"http://a/b/c/d;p?q", ".g", "http://a/b/c/.g"},
        {"http://a/b/c/d;p?q", "g..", "http://a/b/c/g.."},
        {"http://a/b/c/d;p?q", "..g", "http://a/b/c/..g"},
        {"http://a/b/c/d;p?q", "./../g", "http://a/b/g"},
        {"http://a/b/c/d;p?q", "./g/.", "http://a/b/c/g/"},
        {"http://a/b/c/d;p?q", "g/./h", "http://a/b/c/g/h"},
        {"http://a/b/c/d;p?q", "g/../h", "http://a/b/c/h"},
        {"http://a/b/c/d;p?q", "g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
        {"http://a/b/c/d;p?q", "g?y/./x", "http://a/b/c/g?y/./x"},
        {"http://a/b/c/d;p?q", "g#s/../x", "http://a/b/c/g#s/../x"},
        {"http://a/b/c/d;p?q", "http:g", "http:g"},
        // API roots: a path after the root's final slash, the double slash kept.
        {"http://h/api/", "api/jorv/x", "http://h/api/api/jorv/x"},
        {"https://uc.example:8443/", "uc/user/user/get_user_info",
         "https://uc.example:8443/uc/user/user/get_user_info"},
        {"http://h/api", "oauth/token", "http://h/oauth/token"},
        {"http://h", "oauth/token", "http://h/oauth/token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        auto resolved = url(c.base).resolve(c.reference);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->absoluteString(), c.want);
    }
    EXPECT_FALSE(url("http://h/").resolve("bad path"));
    Url viaParsed = url("http://a/b/c/d").resolve(url("../x?q#f"));
    EXPECT_EQ(viaParsed.host(), "a");
    EXPECT_EQ(viaParsed.absoluteString(), "http://a/b/x?q#f");
}

TEST(Url, AppendsAPathComponentWithOneSlashBetween) {
    struct Case {
        const char* base;
        const char* component;
        const char* want;
    };
    const Case cases[] = {
        {"http://m.example/base", "covers/a_480x640.jpg",
         "http://m.example/base/covers/a_480x640.jpg"},
        {"http://m.example/base/", "x.jpg", "http://m.example/base/x.jpg"},
        {"http://m.example/base/", "/x.jpg", "http://m.example/base/x.jpg"},
        {"http://m.example", "x.jpg", "http://m.example/x.jpg"},
        {"http://m.example/b?token=1", "x.jpg", "http://m.example/b/x.jpg?token=1"},
        {"http://m.example/b", "a b%c.jpg", "http://m.example/b/a%20b%25c.jpg"},
        {"http://m.example/b", "what?#.mp3", "http://m.example/b/what%3F%23.mp3"},
        {"http://m.example/b", "\xe6\x97\x85.mp4", "http://m.example/b/%E6%97%85.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.component);
        Url appended = url(c.base).appendingPathComponent(c.component);
        EXPECT_EQ(appended.absoluteString(), c.want);
        // The result is a well-formed address with the component as its decoded tail.
        auto reparsed = Url::parse(appended.absoluteString());
        ASSERT_TRUE(reparsed);
        std::string component = c.component;
        while (!component.empty() && component.front() == '/')
            component.erase(0, 1);
        const std::string path = reparsed->path();
        EXPECT_EQ(path.substr(path.size() - component.size()), component);
    }
}

TEST(Url, PercentEncodingRoundTrips) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    const std::string texts[] = {"plain-Text_1.0~", "a b/c?d#e%f&g=h+i", "游记 旅行", allBytes};
    const std::string_view sets[] = {"", Url::kPathAllowed, Url::kPathSegmentAllowed,
                                     Url::kQueryAllowed};
    for (const auto& text : texts) {
        for (auto allowed : sets) {
            SCOPED_TRACE(std::string("allowed: ") + std::string(allowed));
            std::string encoded = Url::percentEncode(text, allowed);
            for (size_t i = 0; i < encoded.size(); ++i) {
                char ch = encoded[i];
                bool ok = std::isalnum(static_cast<unsigned char>(ch)) ||
                          std::string_view("-._~%").find(ch) != std::string_view::npos ||
                          allowed.find(ch) != std::string_view::npos;
                ASSERT_TRUE(ok) << "unexpected '" << ch << "' in " << encoded;
            }
            EXPECT_EQ(Url::percentDecode(encoded), text);
        }
    }

    struct Case {
        const char* text;
        std::string_view allowed;
        const char* want;
    };
    const Case encodings[] = {
        {"a b/c", Url::kPathAllowed, "a%20b/c"},
        {"a b/c", Url::kPathSegmentAllowed, "a%20b%2Fc"},
        {"k=v&x", "", "k%3Dv%26x"},
        {"\xe4\xb8\xad", "", "%E4%B8%AD"},
        {"100%", Url::kQueryAllowed, "100%25"},
    };
    for (const auto& c : encodings) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Url::percentEncode(c.text, c.allowed), c.want);
    }

    EXPECT_EQ(Url::percentDecode("%e4%B8%ad+1"), "\xe4\xb8\xad+1");
    for (const char* broken : {"%", "%4", "abc%2", "%G0", "%0g"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(Url::percentDecode(broken));
    }
}

TEST(Url, FileAddressesComeFromLocalPaths) {
    Url file = Url::fileUrl("/tmp/jv clips/片段 1.mp4");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/jv%20clips/%E7%89%87%E6%AE%B5%201.mp4");
    EXPECT_TRUE(file.isFileUrl());
    EXPECT_EQ(file.path(), "/tmp/jv clips/片段 1.mp4");
    EXPECT_EQ(file.pathExtension(), "mp4");
    EXPECT_EQ(Url::parse(file.absoluteString()), file);
    EXPECT_FALSE(url("http://h/tmp/a.mp4").isFileUrl());
    EXPECT_TRUE(url("FILE:///a").isFileUrl());
}

TEST(Url, EqualAddressesHaveTheSameText) {
    EXPECT_EQ(url("http://h/a?x=1"), url("http://h/a?x=1"));
    EXPECT_NE(url("http://h/a?x=1"), url("http://h/a?x=2"));
    EXPECT_NE(url("http://h/a"), url("http://h/a/"));
}

}  // namespace
