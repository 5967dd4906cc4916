/*
 * Loads pages for the headless web view. Each load takes a new generation number, fetches on a
 * shared concurrent queue with two threads, and posts its outcome back to the main loop. There,
 * only the result of the newest generation is applied. Also holds the text helpers that pull a
 * page's <title> out and decode it.
 */
#include "kit/web/WebView.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <variant>

#include "kit/base/ProcessReset.h"
#include "kit/net/HttpBytes.h"
#include "kit/runtime/DispatchQueue.h"

namespace kit {

namespace {

// The loads' threads, made on first use. The test reset ends them (after their work), so no
// thread outlives the test that started it.
struct Loads {
    std::mutex mutex;
    std::shared_ptr<DispatchQueue> queue;
};

std::shared_ptr<DispatchQueue> loads() {
    // Allocated once and never freed, so the pointer captured by the reset callback stays valid
    // for the whole process.
    static Loads* shared = [] {
        auto* made = new Loads;
        registerProcessReset([made] {
            std::shared_ptr<DispatchQueue> old;
            {
                std::lock_guard lock(made->mutex);
                old = std::move(made->queue);
            }
            old.reset();  // drains and joins outside the lock
        });
        return made;
    }();
    std::lock_guard lock(shared->mutex);
    // A queue dropped by a reset is made again on the next load.
    if (!shared->queue) shared->queue = DispatchQueue::concurrent("kit.web.load", 2);
    return shared->queue;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string decodeEntities(const std::string& text) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
    std::string out;
    // Only the five listed entities are decoded, and other '&' sequences are copied as they are.
    // The output is not rescanned, so "&amp;lt;" becomes "&lt;", not "<".
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [from, to] : entities) {
                const std::string f = from;
                if (text.compare(i, f.size(), f) == 0) {
                    out += to;
                    i += f.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace

void WebView::describeDetails(std::vector<std::string>& out) const {
    if (loaded_) out.push_back("url=" + describeQuoted(*loaded_));
    if (title_) out.push_back("title=" + describeQuoted(*title_));
    if (loading_) out.push_back("loading");
}

std::optional<std::string> WebView::titleOf(const std::string& html) {
    // The search runs on a lowercased copy so the tag matches in any case, but the title is cut
    // from the original text. The offsets agree because tolower keeps the length.
    const std::string folded = lower(html);
    size_t open = folded.find("<title");
    if (open == std::string::npos) return std::nullopt;
    // Searching for the next '>' skips attributes, so in "<title lang=x>Hi</title>" the title
    // starts at "Hi".
    size_t start = folded.find('>', open);
    if (start == std::string::npos) return std::nullopt;
    ++start;
    size_t end = folded.find("</title", start);
    if (end == std::string::npos) return std::nullopt;
    std::string title = decodeEntities(html.substr(start, end - start));
    const char* space = " \t\r\n";
    const size_t first = title.find_first_not_of(space);
    // A title of only white space gives an empty string, not nullopt.
    if (first == std::string::npos) return std::string();
    return title.substr(first, title.find_last_not_of(space) - first + 1);
}

void WebView::loadRequest(const std::string& address) {
    // Bumping the generation supersedes any earlier load: that load's result arrives with an older
    // number and finished() drops it.
    const uint64_t generation = ++generation_;
    requested_ = address;
    loading_ = true;
    if (auto d = delegate()) d->didStartLoad(*this);
    // A weak reference, so a pending fetch does not keep the view alive.
    std::weak_ptr<View> weak = weak_from_this();
    loads()->async([weak, generation, address] {
        auto fetched = fetchBytes(address, "text/html,application/xhtml+xml,*/*;q=0.8");
        std::string body;
        std::optional<Error> error;
        if (fetched)
            body = std::move(*fetched);
        else
            error = fetched.error();
        dispatchMain([weak, generation, address, body = std::move(body), error]() mutable {
            if (auto self = std::static_pointer_cast<WebView>(weak.lock()))
                self->finished(generation, address, std::move(body), error);
        });
    });
}

void WebView::stopLoading() {
    // Discards the outcome of the load in flight by the same generation check; the fetch itself
    // still runs to its end.
    ++generation_;
    loading_ = false;
}

void WebView::finished(uint64_t generation, const std::string& address, std::string body,
                       std::optional<Error> error) {
    if (generation != generation_) return;
    loading_ = false;
    // Keeps the view alive while delegate callbacks run, even if a delegate drops its last
    // reference.
    auto keep = shared_from_this();
    if (error) {
        // A failure leaves the previously loaded address, page and title in place.
        lastError_ = error;
        if (auto d = delegate()) d->didFailLoad(*this, *error);
        return;
    }
    lastError_.reset();
    loaded_ = address;
    title_ = titleOf(body);
    html_ = std::move(body);
    if (auto d = delegate()) d->didFinishLoad(*this);
}

}  // namespace kit
