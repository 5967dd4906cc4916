#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Completion.h"
#include "net/IWHttpService.h"
#include "net/IWRespJorvShowList.h"

// The data of one scenic area's shows screen: which show types the area offers (its tabs), and
// for each type the shows loaded so far, twenty a page. Main thread only; completions arrive on
// the main loop, and are dropped without a call once the engine has gone.
class IWScenicShowsEngine : public std::enable_shared_from_this<IWScenicShowsEngine> {
public:
    using ShowList = std::vector<IWRespJorvShowListDetail>;
    using Parameters = IWHttpService::Parameters;
    // The types the area's tabs show, in tab order.
    using TypesCompletion = kit::Completion<std::vector<int64_t>>;
    // What a page brought: the type's whole list so far and whether its end was reached.
    struct ListPage {
        std::shared_ptr<ShowList> list;
        bool end = false;
    };
    using ListCompletion = kit::Completion<ListPage>;

    static constexpr int64_t kPageSize = 20;
    static constexpr int64_t kCommentSize = 2;

    explicit IWScenicShowsEngine(int64_t scenicId) : scenicId_(scenicId) {}

    int64_t scenicId() const { return scenicId_; }

    // The tabs: types 1 and 2, then 3 and 4 when the area has travel notes or a photo wall.
    void getScenicDataAry(TypesCompletion done);
    // Starts the type over at page 0 with an empty list. A load of the type still on its way
    // is dropped when it answers.
    void refreshScenicAryWithType(int64_t type);
    // The type's next page, appended to its list; a failure leaves page and list as they were.
    void loadScenicAryWithType(int64_t type, ListCompletion block) {
        loadScenicAryWithType(type, Parameters::object(), std::move(block));
    }
    // The same with extra parameters sent beside the page's own.
    void loadScenicAryWithType(int64_t type, const Parameters& parameter, ListCompletion block);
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
