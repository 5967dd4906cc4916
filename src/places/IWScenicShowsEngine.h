#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Error.h"
#include "net/IWHttpService.h"
#include "net/IWRespJorvShowList.h"

// The data of one scenic area's shows screen: which show types the area offers (its tabs), and
// for each type the shows loaded so far, twenty a page. Main thread only; completions arrive on
// the main loop and are dropped once the engine has gone.
class IWScenicShowsEngine : public std::enable_shared_from_this<IWScenicShowsEngine> {
public:
    using ShowList = std::vector<IWRespJorvShowListDetail>;
    using TypesCompletion = std::function<void(std::optional<std::vector<int64_t>> types,
                                               std::optional<kit::Error> error)>;
    // The type's whole list (nullptr on failure), whether its end was reached, the error.
    using ListCompletion = std::function<void(std::shared_ptr<ShowList> list, bool end,
                                              std::optional<kit::Error> error)>;

    static constexpr int64_t kPageSize = 20;
    static constexpr int64_t kCommentSize = 2;

    explicit IWScenicShowsEngine(int64_t scenicId) : scenicId_(scenicId) {}

    int64_t scenicId() const { return scenicId_; }

    // The tabs: types 1 and 2, then 3 and 4 when the area has travel notes or a photo wall.
    void getScenicDataAry(TypesCompletion done);
    // Starts the type over at page 0 with an empty list. A load of the type still on its way
    // is dropped when it answers.
    void refreshScenicAryWithType(int64_t type);
    // The type's next page, appended to its list.
    void loadScenicAryWithType(int64_t type, const IWHttpService::Parameters& parameter,
                               ListCompletion block);
    // The type's list as the screen reads it; nullptr before its first load.
    std::shared_ptr<ShowList> getScenicAryByType(int64_t type) const;

    static std::string getIWScenicGetTypeDescription(int64_t type);

    const std::map<int64_t, std::shared_ptr<ShowList>>& dataDic() const { return dataDic_; }
    const std::map<int64_t, int64_t>& pageDic() const { return pageDic_; }

private:
    int64_t scenicId_;
    std::map<int64_t, std::shared_ptr<ShowList>> dataDic_;
    std::map<int64_t, int64_t> pageDic_;
    std::map<int64_t, uint64_t> generation_;
};
