/*
 * Exercises the shared IWDBService against its working copy of the database in the documents
 * folder. It covers user and access-token records, where each save replaces the single stored row,
 * clip rows with growing ids, and a set of comment marks. Helpers build complete records, open a
 * second raw connection to see what is on disk, count rows through the service's own connection,
 * and add a trigger that makes SQLite abort inserts. Tests cover round trips, refused or failed
 * saves that keep the previous row, tokens sealed at rest, date conversion, ordering, quiet
 * failure when the folder is unusable, and concurrent inserts.
 */
#include "storage/IWDBService.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "kit/base/ModelDateConversion.h"
#include "kit/base/Paths.h"
#include "kit/base/SecureStore.h"
#include "kit/testing/AppTest.h"
#include "ui/JsonDateConversion.h"

namespace {

namespace fs = std::filesystem;

class IWDBServiceTest : public kit::testing::AppTest {
protected:
    IWDBService& service() { return IWDBService::sharedInstance(); }
    fs::path workingCopy() const { return kit::Paths::documents() / "jorvista.sqlite"; }

    // A second, raw connection to the working copy: what another program would see.
    std::unique_ptr<kit::Database> raw() {
        auto db = std::make_unique<kit::Database>(workingCopy());
        // EXPECT rather than ASSERT, because a fatal gtest assertion needs a void function; a
        // failed open still returns the object, and the caller's query then fails.
        EXPECT_TRUE(db->openExisting());
        return db;
    }
    int64_t count(const std::string& table) {
        auto rs = service().db()->database().executeQuery("SELECT COUNT(*) FROM " + table);
        // -1 marks a query that gave no row, so it can never be mistaken for a real count.
        return rs.next() ? rs.int64ForColumnIndex(0) : -1;
    }

    // Fills every field, including id, status and gender, which saveUser requires, so the toJson
    // comparisons cover the whole record.
    static IWUser user(int64_t id, const std::string& nick) {
        IWUser u;
        u.id = id;
        u.uid = "u" + std::to_string(id);
        u.username = "name" + std::to_string(id);
        u.email = "a@b.cn";
        u.phoneZone = "86";
        u.phone = "13800000000";
        u.createTime = kit::Date::fromTimeIntervalSince1970(1700000000);
        u.status = 1;
        u.nickName = nick;
        u.avatarLarge = kit::Address::parse("https://media.example.cn/avatar/1_large.jpg");
        u.avatarSmall = kit::Address::parse("https://media.example.cn/avatar/1_small.jpg");
        u.gender = 2;
        u.addressNormal = "杭州";
        return u;
    }
    static IWAccessToken token(const std::string& access, const std::string& refresh) {
        IWAccessToken t;
        t.uid = "u1";
        t.accessToken = access;
        t.refreshToken = refresh;
        t.tokenType = "bearer";
        t.expiresIn = 7200;
        t.scope = "basic";
        t.createTime = kit::Date::fromTimeIntervalSince1970(1781503200);
        t.updateTime = kit::Date::fromTimeIntervalSince1970(1781506800);
        return t;
    }
    static IWDBJvVideos clip(const std::string& name, double seconds) {
        IWDBJvVideos v;
        v.video_name = name;
        v.create_time = kit::Date::fromTimeIntervalSince1970(seconds);
        v.lat = 30.2741;
        v.lng = 120.1551;
        return v;
    }
    // Makes the next insert into table fail inside SQLite.
    void refuseInserts(const std::string& table) {
        // The trigger stays in place, so every later insert into that table aborts, not just the
        // next one.
        ASSERT_TRUE(raw()->executeStatements("CREATE TRIGGER refuse_" + table +
                                             " BEFORE INSERT ON " + table +
                                             " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
};

TEST_F(IWDBServiceTest, OneInstanceOverTheWorkingCopy) {
    // Same address on both calls: one service object, and db() hands out the same connection
    // object each time.
    EXPECT_EQ(&IWDBService::sharedInstance(), &IWDBService::sharedInstance());
    EXPECT_EQ(service().db(), service().db());
    EXPECT_TRUE(fs::exists(workingCopy()));
}

TEST_F(IWDBServiceTest, UserRoundTripsAndEmptyTableGivesNone) {
    // On empty tables both getters return null rather than a default record.
    EXPECT_EQ(service().getUser(), nullptr);
    EXPECT_EQ(service().getAccessToken(), nullptr);

    // A nickname holding SQL; it reads back unchanged and the table survives, so it was bound as a
    // value and not spliced into the statement.
    const IWUser saved = user(7, "O'Brien'); DROP TABLE uc_user; --");
    ASSERT_TRUE(service().saveUser(saved));
    auto back = service().getUser();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toJson(), saved.toJson());
    EXPECT_EQ(back->nickName, "O'Brien'); DROP TABLE uc_user; --");

    // A second save replaces the first instead of adding to it: the table keeps one row, and the
    // id read back is the newer one.
    ASSERT_TRUE(service().saveUser(user(8, "second")));
    EXPECT_EQ(count("uc_user"), 1);
    EXPECT_EQ(service().getUser()->id, 8);
}

TEST_F(IWDBServiceTest, UserWithoutARequiredColumnIsRefusedAndTheOldOneKept) {
    ASSERT_TRUE(service().saveUser(user(1, "kept")));
    struct Case {
        const char* name;
        std::function<void(IWUser&)> spoil;
    };
    // Each case drops one field that saveUser requires; the save must fail, and whatever order the
    // save works in, the earlier 'kept' user must survive.
    const Case cases[] = {
        {"no id", [](IWUser& u) { u.id.reset(); }},
        {"no status", [](IWUser& u) { u.status.reset(); }},
        {"no gender", [](IWUser& u) { u.gender.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IWUser u = user(2, "new");
        c.spoil(u);
        EXPECT_FALSE(service().saveUser(u));
        auto stored = service().getUser();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->nickName, "kept");
    }
}

TEST_F(IWDBServiceTest, FailedInsertKeepsTheEarlierRow) {
    ASSERT_TRUE(service().saveUser(user(1, "kept")));
    ASSERT_TRUE(service().saveAccessToken(token("first-access", "first-refresh")));
    // Both tables now abort every insert, so a save that removes the old row before inserting has
    // to undo that removal.
    refuseInserts("uc_user");
    refuseInserts("uc_access_token");

    EXPECT_FALSE(service().saveUser(user(2, "lost")));
    EXPECT_FALSE(service().saveAccessToken(token("second-access", "second-refresh")));

    auto u = service().getUser();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->id, 1);
    auto t = service().getAccessToken();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->accessToken, "first-access");
    // No transaction may stay open after the failed saves, or later statements on the shared
    // connection would run inside it.
    EXPECT_FALSE(service().db()->database().inTransaction());
}

TEST_F(IWDBServiceTest, TokenIsReplacedWholeAndSealedAtRest) {
    // The earlier token's values contain 'first', so the byte scan below also shows that text from
    // a replaced token is gone.
    ASSERT_TRUE(service().saveAccessToken(token("2YjNmMTAxZDc2OTNh-first", "ZjM4NWM0-first")));
    const std::string access = "2YjNmMTAxZDc2OTNhZjM4NWM0MjBhOGU0Mzc5NzVlYWE";
    const std::string refresh = "ZmYwYTUxNzVhYjA4ODE0YTk1MTc1MjQ0NzNkNjg5MDc";
    const IWAccessToken saved = token(access, refresh);
    ASSERT_TRUE(service().saveAccessToken(saved));
    EXPECT_EQ(count("uc_access_token"), 1);

    auto back = service().getAccessToken();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toJson(), saved.toJson());

    // Neither token is in the files in clear (the database and its write-ahead log, where
    // recent commits live until a checkpoint), and the columns hold text.
    std::string bytes;
    // Joins the main file and its -wal log; a log file that is absent adds nothing, because the
    // stream simply fails to open.
    for (const auto& file : {workingCopy(), fs::path(workingCopy().string() + "-wal")}) {
        std::ifstream in(file, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(bytes.empty());
    for (const auto& secret : {access, refresh, std::string("first")}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    }
    // The token type is stored in clear, so finding it shows these bytes really are the database
    // and the absence checks above mean something.
    EXPECT_NE(bytes.find("bearer"), std::string::npos) << "the file read is the right one";
    auto db = raw();
    auto rs =
        db->executeQuery("SELECT typeof(access_token), typeof(refresh_token) FROM uc_access_token");
    ASSERT_TRUE(rs.next());
    // The sealed values are kept as text, not as blobs.
    EXPECT_EQ(rs.stringForColumnIndex(0), "text");
    EXPECT_EQ(rs.stringForColumnIndex(1), "text");
}

TEST_F(IWDBServiceTest, TokenValuesThatDoNotDecryptReadAsAbsent) {
    ASSERT_TRUE(service().saveAccessToken(token("access-1", "refresh-1")));
    auto db = raw();

    // A refresh token that does not open is absent; the token is still there.
    ASSERT_TRUE(db->executeUpdate("UPDATE uc_access_token SET refresh_token = ?", "refresh-1"));
    auto t = service().getAccessToken();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->accessToken, "access-1");
    EXPECT_EQ(t->refreshToken, std::nullopt);

    // The access token is required: without it there is no token.
    ASSERT_TRUE(db->executeUpdate("UPDATE uc_access_token SET access_token = ?", "v1:AAAA"));
    EXPECT_EQ(service().getAccessToken(), nullptr);

    // Sealed under another install's key.
    ASSERT_TRUE(service().saveAccessToken(token("access-2", "refresh-2")));
    // Forgetting the key held in memory and deleting its file leaves the saved values sealed under
    // a key that is gone, so the read yields null.
    kit::SecureStore::shared().forgetKey();
    fs::remove(kit::SecureStore::defaultKeyFile());
    EXPECT_EQ(service().getAccessToken(), nullptr);
}

TEST_F(IWDBServiceTest, CleanUcInfoEmptiesBothTables) {
    ASSERT_TRUE(service().saveUser(user(1, "a")));
    ASSERT_TRUE(service().saveAccessToken(token("a", "b")));
    service().cleanUcInfo();
    EXPECT_EQ(service().getUser(), nullptr);
    EXPECT_EQ(service().getAccessToken(), nullptr);
    EXPECT_EQ(count("uc_user"), 0);
    EXPECT_EQ(count("uc_access_token"), 0);
}

TEST_F(IWDBServiceTest, ClipsInsertReadAndUpdate) {
    // The fractional time (.25 s) is kept only to the whole second, as the read-back check below
    // shows.
    const int64_t first = service().insertVideo(clip("1781503200.mp4", 1781503200.25));
    ASSERT_NE(first, IWDB::kFailedId);
    const int64_t second = service().insertVideo(clip("1781503260.mp4", 1781503260));
    EXPECT_GT(second, first);

    auto row = service().getVideo(first);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->video_id, first);
    EXPECT_EQ(row->video_name, "1781503200.mp4");
    ASSERT_TRUE(row->create_time.has_value());
    EXPECT_EQ(row->create_time->timeIntervalSince1970(), 1781503200) << "kept to the second";
    EXPECT_DOUBLE_EQ(*row->lat, 30.2741);
    EXPECT_EQ(row->qn_key, std::nullopt);
    // An id with no row gives nullopt.
    EXPECT_EQ(service().getVideo(12345), std::nullopt);

    IWDBJvVideos uploaded = *row;
    uploaded.qn_key = "jorv_show/2026/06/abc.mp4";
    uploaded.qn_bucket = 1;
    ASSERT_TRUE(service().updateVideo(uploaded, first));
    row = service().getVideo(first);
    EXPECT_EQ(row->qn_key, "jorv_show/2026/06/abc.mp4");
    EXPECT_EQ(row->qn_bucket, 1);
    EXPECT_EQ(service().getVideo(second)->qn_key, std::nullopt) << "only the clip named";

    // Changing video_id in the model does not move the row: updateVideo finds the row by its id
    // argument and does not write the key column.
    IWDBJvVideos otherKey = uploaded;
    otherKey.video_id = 777;
    ASSERT_TRUE(service().updateVideo(otherKey, first));
    EXPECT_EQ(service().getVideo(777), std::nullopt) << "the row keeps its number";
    EXPECT_TRUE(service().getVideo(first).has_value());
}

TEST_F(IWDBServiceTest, DatesTravelAsLocalTextThroughTheAppsConversion) {
    // Installs the app's date/text conversion for this test only; the Restore guard's destructor
    // resets it even when an assertion leaves the test early.
    kit::setModelDateConversion([](const std::string& text) { return IWJsonDateFromString(text); },
                                [](kit::Date date) { return IWJsonStringFromDate(date); });
    struct Restore {
        ~Restore() { kit::resetModelDateConversion(); }
    } restore;

    const double june15Local14h = 1781503200;  // in the fixture's UTC+8 zone
    // The .9 s is dropped, so the stored text ends in 14:00:00 and the read-back equals the
    // whole-second value.
    const int64_t id = service().insertVideo(clip("a.mp4", june15Local14h + 0.9));
    ASSERT_NE(id, IWDB::kFailedId);
    {
        auto db = raw();
        auto rs = db->executeQuery("SELECT create_time FROM jv_videos WHERE video_id = ?", id);
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.stringForColumnIndex(0), "2026-06-15 14:00:00");
    }
    EXPECT_EQ(service().getVideo(id)->create_time,
              kit::Date::fromTimeIntervalSince1970(june15Local14h));

    // The user's createTime goes through the same conversion and also comes back equal.
    ASSERT_TRUE(service().saveUser(user(3, "d")));
    EXPECT_EQ(service().getUser()->createTime, kit::Date::fromTimeIntervalSince1970(1700000000));
}

TEST_F(IWDBServiceTest, ClipsComeNewestFirstWithTiesByNumber) {
    EXPECT_EQ(service().getLastVideo(), std::nullopt);
    EXPECT_TRUE(service().getAllVideosByCreateTimeDesc().empty());

    struct Insert {
        const char* name;
        double at;
    };
    // b and d are at 3000 s, and e at 3000.5 s is cut to the same second, so all three tie on
    // create_time; the tie then goes to the higher id, which is the later insert.
    const Insert inserts[] = {{"a", 1000}, {"b", 3000}, {"c", 2000}, {"d", 3000}, {"e", 3000.5}};
    for (const auto& i : inserts)
        ASSERT_NE(service().insertVideo(clip(i.name, i.at)), IWDB::kFailedId);

    std::vector<std::string> names;
    for (const auto& v : service().getAllVideosByCreateTimeDesc())
        names.push_back(*v.video_name);
    // b, d and e share a second; the later insert comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"e", "d", "b", "c", "a"}));
    auto last = service().getLastVideo();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->video_name, "e");
    // getLastVideo is the first row of the descending list.
    EXPECT_EQ(last->video_id, service().getAllVideosByCreateTimeDesc().front().video_id);
}

TEST_F(IWDBServiceTest, UsefulMarksComeAndGo) {
    const int64_t big = 9007199254740993;  // beyond a double's exact range
    // Each id goes through the whole cycle: absent, marked, present, a duplicate mark refused,
    // removed, absent again.
    for (int64_t id : {int64_t{5}, big}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(service().checkCmntUseful(id));
        EXPECT_TRUE(service().insertCmntUseful(id));
        EXPECT_TRUE(service().checkCmntUseful(id));
        EXPECT_FALSE(service().insertCmntUseful(id)) << "already marked";
        EXPECT_TRUE(service().delCmntUseful(id));
        EXPECT_FALSE(service().checkCmntUseful(id));
    }
    EXPECT_TRUE(service().insertCmntUseful(1));
    EXPECT_TRUE(service().insertCmntUseful(2));
    EXPECT_FALSE(service().checkCmntUseful(3));
    // Removes every mark, here ids 1 and 2.
    EXPECT_TRUE(service().cleanCmntUseful());
    EXPECT_FALSE(service().checkCmntUseful(1));
    EXPECT_FALSE(service().checkCmntUseful(2));
}

TEST_F(IWDBServiceTest, UnusableHomeFailsQuietly) {
    // Documents is a file, so the database can be neither copied nor opened.
    fs::remove_all(kit::Paths::documents());
    std::ofstream(kit::Paths::documents()) << "not a folder";

    // Every call must give its failure value (null, false, nullopt, empty or kFailedId) instead of
    // throwing.
    EXPECT_EQ(service().getUser(), nullptr);
    EXPECT_FALSE(service().saveUser(user(1, "a")));
    EXPECT_EQ(service().getAccessToken(), nullptr);
    EXPECT_FALSE(service().saveAccessToken(token("a", "b")));
    service().cleanUcInfo();
    EXPECT_EQ(service().insertVideo(clip("a", 1)), IWDB::kFailedId);
    // kFailedId is the smallest int64_t value.
    EXPECT_EQ(service().insertVideo(clip("a", 1)), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(service().getVideo(1), std::nullopt);
    EXPECT_FALSE(service().updateVideo(clip("a", 1), 1));
    EXPECT_EQ(service().getLastVideo(), std::nullopt);
    EXPECT_TRUE(service().getAllVideosByCreateTimeDesc().empty());
    EXPECT_FALSE(service().checkCmntUseful(1));
    EXPECT_FALSE(service().insertCmntUseful(1));
    EXPECT_FALSE(service().delCmntUseful(1));
    EXPECT_FALSE(service().cleanCmntUseful());
}

TEST_F(IWDBServiceTest, ClipsFromTwoThreadsEachGetTheirOwnRow) {
    constexpr int kPerThread = 40;
    // One vector per thread, each written only by its own thread, so push_back needs no lock.
    std::vector<int64_t> ids[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto name = std::to_string(t) + "-" + std::to_string(i);
                ids[t].push_back(service().insertVideo(clip(name, 1000 + i)));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    std::set<int64_t> distinct;
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            const int64_t id = ids[t][static_cast<size_t>(i)];
            ASSERT_NE(id, IWDB::kFailedId);
            distinct.insert(id);
            auto row = service().getVideo(id);
            ASSERT_TRUE(row.has_value());
            EXPECT_EQ(row->video_name, std::to_string(t) + "-" + std::to_string(i));
        }
    }
    // 2 × 40 = 80 distinct ids for 80 inserts: no two concurrent inserts were handed the same row.
    EXPECT_EQ(distinct.size(), 2u * kPerThread);
}

}  // namespace
