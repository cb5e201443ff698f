#pragma once
// The web view: loads an address on a network thread and shows the page as readable text
// (headings, paragraphs, lists, links) in the app's fonts, in a scroll view; a tap on a link
// loads that page in the view.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/native/HtmlPage.hpp"
#include "engine/native/Natives.hpp"
#include "engine/net/Http.hpp"
#include "engine/widget/ScrollView.hpp"

namespace engine::native {

class WebView;

enum class WebPhase { started, loaded };

/// One load request: `started` when it is issued, `loaded` when it ended; a failed load has a
/// non-zero error code and a message.
struct WebEvent {
    WebPhase phase = WebPhase::started;
    WebView* target = nullptr;
    std::string url;
    int errorCode = 0;
    std::string errorMessage;
};

/// A text the page shows, as the driver's `dump` lists it.
struct PageText {
    std::string text, link;
    display::Bounds bounds;
};

class WebView : public NativeObject {
  public:
    WebView(float x, float y, float w, float h);
    ~WebView() override;

    /// Loads `url` (http or https), dropping any load still running.
    void request(const std::string& url);
    /// Drops the load in progress, if any; no event follows for it.
    void stop();
    /// The address shown or being loaded, and the page's title (the address until one came).
    const std::string& url() const { return url_; }
    const std::string& title() const { return title_; }
    bool isLoading() const { return request_.isValid(); }
    /// Hears each load request's start and end; event thread.
    void setListener(std::function<void(const WebEvent&)> listener) {
        listener_ = std::move(listener);
    }

    /// The texts the page shows, top to bottom.
    std::vector<PageText> pageTexts() const;
    widget::ScrollView& scrollView() { return *scroll_; }

    // The page's fonts and colours.
    static constexpr const char* boldFont = "HelveticaNeueLTStd-Bd.otf";
    static constexpr const char* romanFont = "HelveticaNeueLTStd-Roman.otf";

  protected:
    void layout() override;
    void onRemove() override;

  private:
    friend std::shared_ptr<WebView> newWebView(float, float, float, float);
    void build();
    void loaded(const std::string& url, const net::Response& response);
    void show(const HtmlPage& page);
    void followLink(const std::string& href);
    void emit(WebPhase phase, const std::string& url, int code = 0,
              const std::string& message = {});

    std::string url_, title_;
    HtmlPage page_;
    std::function<void(const WebEvent&)> listener_;
    std::unique_ptr<net::Http> http_;
    net::Request request_;
    std::shared_ptr<display::Rect> background_;
    std::shared_ptr<widget::ScrollView> scroll_;
    struct Shown {
        std::shared_ptr<display::Text> text;
        std::string link;
    };
    std::vector<Shown> texts_;
};

/// A web view centred at (x, y), `w` by `h` content units, showing nothing until a request.
std::shared_ptr<WebView> newWebView(float x, float y, float w, float h);

/// The error code of a load that got no answer (no connection, time-out, bad address).
constexpr int webErrorNoAnswer = -1;
/// The error code of an address the view cannot load (not http or https).
constexpr int webErrorBadAddress = -2;

}  // namespace engine::native
