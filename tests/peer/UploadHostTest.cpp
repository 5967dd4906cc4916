/*
 * Tests the peer's upload host with raw libcurl requests, since its endpoints need custom headers
 * and multipart forms. A form upload to upload/ carries a token, an optional key and a file part,
 * and stores the object whole. A block upload sends pieces to upload/blocks, each answered with a
 * context, then joins the contexts in order at upload/files under the same token. Tokens come from
 * the peer's object store with a time relative to the peer clock. The tests check status codes,
 * the object store and the media library's copy of the bytes.
 */
#include <curl/curl.h>

#include <memory>

#include "PeerFixture.h"

namespace {

using jvtest::PeerTest;
using nlohmann::json;

class UploadHostTest : public PeerTest {
protected:
    // status stays 0 when no response came. body is a discarded JSON value when the reply is not
    // JSON. transferred records whether curl_easy_perform returned CURLE_OK.
    struct Answer {
        long status = 0;
        json body;
        bool transferred = false;
    };

    // curl write callback: appends each chunk to the std::string given as WRITEDATA and returns
    // the full count, since any other count makes curl abort the transfer.
    static size_t collect(char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    // A raw POST: body with its content type, or a multipart form of the given parts.
    Answer send(const std::string& path, const std::vector<std::string>& headers,
                const std::string& body,
                const std::vector<std::pair<std::string, std::string>>& parts = {}) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                                 curl_easy_cleanup);
        std::string url = peer.baseUrl() + path, text;
        curl_slist* list = nullptr;
        for (const auto& h : headers)
            list = curl_slist_append(list, h.c_str());
        // An empty Expect: header keeps curl from sending Expect: 100-continue and waiting for the
        // server's go-ahead on larger bodies.
        list = curl_slist_append(list, "Expect:");
        curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, list);
        // Bypasses any proxy set in the environment so requests reach the loopback peer.
        curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &text);
        // The mime handle has to outlive curl_easy_perform, so it is owned here rather than inside
        // the branch.
        std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(nullptr, curl_mime_free);
        if (parts.empty()) {
            // The explicit size keeps curl from measuring the body with strlen, which would stop
            // at a zero byte.
            curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.c_str());
        } else {
            mime.reset(curl_mime_init(easy.get()));
            for (const auto& [name, value] : parts) {
                curl_mimepart* part = curl_mime_addpart(mime.get());
                curl_mime_name(part, name.c_str());
                curl_mime_data(part, value.data(), value.size());
                // Only the part named file gets a filename, so it goes out as an uploaded file
                // rather than a plain field.
                if (name == "file") curl_mime_filename(part, "f.bin");
            }
            curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, mime.get());
        }
        Answer a;
        a.transferred = curl_easy_perform(easy.get()) == CURLE_OK;
        // Read even when the transfer failed; it is then 0.
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &a.status);
        // The header list is freed only after perform, since curl reads it during the transfer.
        curl_slist_free_all(list);
        a.body = json::parse(text, nullptr, false);
        return a;
    }

    // offset moves the time handed to uploadToken away from the peer clock's now; -3601 is far
    // enough back for the host to refuse the token as expired.
    std::string token(int bucket, const std::string& key, double offset = 0) {
        return peer.objectStore().uploadToken(bucket, key, peer.clock().now() + offset);
    }
    // Sends one block at the given byte offset of the object, authorised by an UploadToken header;
    // the answer's context names the stored block.
    Answer block(const std::string& token, uint64_t offset, const std::string& bytes) {
        return send(
            "upload/blocks?offset=" + std::to_string(offset),
            {"Authorization: UploadToken " + token, "Content-Type: application/octet-stream"},
            bytes);
    }
    // Asks the host to join blocks; the JSON body gives key, fsize and the block contexts in
    // order.
    Answer join(const std::string& token, const json& body) {
        return send("upload/files",
                    {"Authorization: UploadToken " + token, "Content-Type: application/json"},
                    body.dump());
    }
};

// The upload of "abc" is answered with its key, size 3 and SHA-1. The bytes land in bucket 2 of
// the object store and on the primary media host.
TEST_F(UploadHostTest, AFormUploadChecksItsTokenAndStoresTheObject) {
    const std::string key = "avatar/u_large.jpg";
    Answer ok = send("upload/", {}, "", {{"token", token(2, key)}, {"key", key}, {"file", "abc"}});
    ASSERT_EQ(ok.status, 200) << ok.body.dump();
    EXPECT_EQ(ok.body["key"], key);
    EXPECT_EQ(ok.body["fsize"], 3);
    EXPECT_EQ(ok.body["hash"], "a9993e364706816aba3e25717850c26c9cd0d89d");  // SHA-1 of "abc"
    EXPECT_TRUE(peer.objectStore().hasObject(2, key));
    auto body = peer.media().body(jvpeer::MediaLibrary::Host::Primary, key);
    ASSERT_TRUE(body);
    EXPECT_EQ(std::string(body->bytes->begin(), body->bytes->end()), "abc");

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parts;
        long status;
    };
    const std::string other = "avatar/v_large.jpg";
    // Each refused form carries an error field and leaves no object at the other key. A missing,
    // forged or expired token gives 401, a key the token does not cover gives 403, and a missing
    // file part gives 400.
    const Case cases[] = {
        {"no token", {{"key", other}, {"file", "x"}}, 401},
        {"forged token", {{"token", "jorvista-peer:x:e30"}, {"key", other}, {"file", "x"}}, 401},
        {"expired token", {{"token", token(2, other, -3601)}, {"key", other}, {"file", "x"}}, 401},
        {"key outside the scope", {{"token", token(2, key)}, {"key", other}, {"file", "x"}}, 403},
        {"no file", {{"token", token(2, other)}, {"key", other}}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer a = send("upload/", {}, "", c.parts);
        EXPECT_EQ(a.status, c.status) << a.body.dump();
        EXPECT_TRUE(a.body.contains("error"));
        EXPECT_FALSE(peer.objectStore().hasObject(2, other));
    }
    // Without a key, the token's own key is taken.
    Answer implicit = send("upload/", {}, "", {{"token", token(2, other)}, {"file", "yz"}});
    EXPECT_EQ(implicit.status, 200);
    EXPECT_TRUE(peer.objectStore().hasObject(2, other));
    // A body that is not a multipart form is refused with 400.
    EXPECT_EQ(send("upload/", {"Content-Type: text/plain"}, "abc").status, 400);
}

// Two blocks of one object, at offsets 0 and 6, give contexts a and b; together they make the 11
// bytes of "hello world".
TEST_F(UploadHostTest, BlocksJoinOnlyInOrderUnderTheirOwnToken) {
    const std::string key = "jorv_show/2026/06/b.mp4";
    const std::string t = token(1, key);
    Answer first = block(t, 0, "hello ");
    Answer second = block(t, 6, "world");
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(second.status, 200);
    const std::string a = first.body["context"], b = second.body["context"];
    EXPECT_EQ(peer.uploads().pendingBlockCount(), 2u);

    // A block of a different key under its own token, used below to try mixing objects.
    const std::string elsewhere = token(1, "jorv_show/2026/06/c.mp4");
    Answer foreign = block(elsewhere, 0, "other ");
    ASSERT_EQ(foreign.status, 200);
    struct Case {
        const char* name;
        std::string token;
        json body;
        long status;
    };
    // None of these refusals creates the object. Reversed contexts, a lone second block (a gap
    // from offset 0) and a size of 12 for 11 bytes give 400. An unknown context gives 404. Another
    // object's block, or a token scoped to another key, gives 403.
    const Case refused[] = {
        {"no token", "", {{"key", key}, {"fsize", 11}, {"contexts", {a, b}}}, 401},
        {"out of order", t, {{"key", key}, {"fsize", 11}, {"contexts", {b, a}}}, 400},
        {"a gap", t, {{"key", key}, {"fsize", 5}, {"contexts", {b}}}, 400},
        {"wrong size", t, {{"key", key}, {"fsize", 12}, {"contexts", {a, b}}}, 400},
        {"unknown block", t, {{"key", key}, {"fsize", 11}, {"contexts", {a, "nope"}}}, 404},
        {"another object's block",
         t,
         {{"key", key}, {"fsize", 11}, {"contexts", {foreign.body["context"], b}}},
         403},
        {"key outside the scope",
         elsewhere,
         {{"key", key}, {"fsize", 11}, {"contexts", {a, b}}},
         403},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Answer r = join(c.token, c.body);
        EXPECT_EQ(r.status, c.status) << r.body.dump();
        EXPECT_FALSE(peer.objectStore().hasObject(1, key));
    }
    // Joined in order with the right size, the object is stored and readable from the secondary
    // media host.
    Answer whole = join(t, {{"key", key}, {"fsize", 11}, {"contexts", {a, b}}});
    ASSERT_EQ(whole.status, 200) << whole.body.dump();
    EXPECT_EQ(whole.body["fsize"], 11);
    auto body = peer.media().body(jvpeer::MediaLibrary::Host::Secondary, key);
    ASSERT_TRUE(body);
    EXPECT_EQ(std::string(body->bytes->begin(), body->bytes->end()), "hello world");
    // Joining spends the two joined blocks, leaving only the foreign one pending.
    EXPECT_EQ(peer.uploads().pendingBlockCount(), 1u) << "only the other object's block waits";

    // A block without a token is 401.
    EXPECT_EQ(block("", 0, "x").status, 401);
    // 4 << 20 is 4194304 bytes; one byte more is refused with 413.
    EXPECT_EQ(block(t, 0, std::string((4 << 20) + 1, 'x')).status, 413);
}

}  // namespace
