#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kit/base/FileLock.h"
#include "kit/base/Singleton.h"
#include "kit/runtime/DispatchQueue.h"
#include "records/IWAccessToken.h"
#include "records/IWUser.h"
#include "storage/IWDB.h"
#include "storage/IWDBJvVideos.h"

// The one entry to the local database, over Documents/"jorvista.sqlite". Every operation runs
// on the calling thread (any thread) and returns its result, but for the writes handed to
// writeBehind(); a database that could not be opened makes
// flags false, reads empty and new row numbers IWDB::kFailedId.
class IWDBService {
public:
    // Created on first use, with its database; lives for the process.
    static IWDBService& sharedInstance();
    IWDBService(const IWDBService&) = delete;
    IWDBService& operator=(const IWDBService&) = delete;

    std::shared_ptr<IWDB> db();

    // One app per home. The first use takes an exclusive lock on kHomeLockName in the app home
    // (kit::FileLock) before the database file is read, and holds it until close(); the kernel
    // lets go of it when the process ends, however it ends. When another process holds it the
    // database is not opened, nothing of the home is read or written, every operation fails as
    // on a database that could not be opened, and this says why (kit::FileLock's error);
    // nullopt while this process holds the home.
    static constexpr const char* kHomeLockName = "Library/jorvista.lock";
    std::optional<kit::Error> homeRefusal();

    // Runs a write off the main thread, after every write handed over before it. For writes the
    // screens need not wait for (a fetched token's commit and its syncs); the task checks for
    // itself whether it is still wanted when its turn comes.
    void writeBehind(std::function<void()> task);
    // Returns once every write handed over so far has run.
    void waitForWritesBehind();

    // The end of the app: every write handed over runs, an open transaction is committed, the
    // write-ahead log is folded into the file and the connection is closed. A later use opens
    // the database again, as on first use.
    void close();

    // What opening the database moved aside (a damaged or foreign file before a fresh one took
    // its place, or logs beside the app's file that were not its own); answered once (the app
    // says it once), nullopt afterwards and when nothing was moved.
    std::optional<IWDBMovedAside> takeMovedAside();
    // Why the database cannot be used as it stands (IWDB::unusable()), naming the file and the
    // cause; nullopt when it is open.
    std::optional<std::string> unusable();

    // -- The signed-in user and token --------------------------------------------------------
    std::shared_ptr<IWUser> getUser();  // nullptr when none is stored or it does not convert
    // Replaces the stored user in one transaction; false (and the old row kept) when the user
    // lacks a required column (id, status, gender) or the write fails.
    bool saveUser(const IWUser& user);
    std::shared_ptr<IWAccessToken> getAccessToken();
    bool saveAccessToken(const IWAccessToken& token);  // as saveUser; required: the token,
                                                       // its type and lifetime
    void cleanUcInfo();

    // -- Recorded clips ----------------------------------------------------------------------
    // The clip's new video_id, or IWDB::kFailedId.
    int64_t insertVideo(const IWDBJvVideos& video);
    std::optional<IWDBJvVideos> getVideo(int64_t videoId);
    // Writes every column the row holds, except video_id, into the clip videoId.
    bool updateVideo(const IWDBJvVideos& video, int64_t videoId);
    // Newest first; clips of the same second by video_id, highest first.
    std::optional<IWDBJvVideos> getLastVideo();
    std::vector<IWDBJvVideos> getAllVideosByCreateTimeDesc();

    // -- Comments marked useful --------------------------------------------------------------
    bool checkCmntUseful(int64_t cmntId);
    bool insertCmntUseful(int64_t cmntId);
    bool delCmntUseful(int64_t cmntId);
    bool cleanCmntUseful();

private:
    friend class kit::Singleton<IWDBService, kit::SingletonEnd::Never>;
    IWDBService() = default;
    void resetForNewProcess();
    void stopForProcessEnd();

    std::mutex mutex_;
    std::shared_ptr<IWDB> db_;
    std::unique_ptr<kit::FileLock> homeLock_;
    std::optional<kit::Error> homeRefusal_;
    bool movedAsideTold_ = false;
    // Made on the first write handed over, and stopped (its thread joined) at the program's end.
    std::shared_ptr<kit::DispatchQueue> writes();
    std::mutex writesMutex_;
    std::shared_ptr<kit::DispatchQueue> writes_;
};
