#pragma once
// What the web build hands to the browser: addresses to open and files to download.
#include <string>

namespace engine::system::web {

/// Opens URL the way a page can: a web address (http, https) in a new tab or window with no
/// way back to the app's page; a telephone number, mail or text address (tel:, mailto:, sms:)
/// through the page's own address, which the phone hands to its dialler or mail app. Anything
/// else is logged and refused (false).
bool openUrl(const std::string& url);

/// Offers the file at PATH (in the browser's file system) to the person as a download under
/// the same name; false when it cannot be read or the browser refused it.
bool downloadFile(const std::string& path);

}  // namespace engine::system::web
