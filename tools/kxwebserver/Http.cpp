/*
 * Answers HTTP requests with an index of the published clients, their pages, redirects after
 * actions, and files from one folder. A connection reads requests one after another from its
 * socket and hands each to THttpFront::Handle, which checks header size, host, credentials, method
 * and, for actions, origin before TLinks or the folder is asked. A request that Poco cannot parse
 * doesn't get that far: the connection refuses it itself and closes. The factory and its
 * connections hold the front by reference, so it must outlive them.
 */
#include "Http.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/HTTPServerResponseImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/TCPServerConnection.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "Links.h"
#include "Request.h"
#include "Secret.h"
#include "platform/HtmlEscape.h"

using Poco::Net::HTTPResponse;
using Poco::Net::HTTPServerRequest;
using Poco::Net::HTTPServerResponse;

namespace kxweb {

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names stay as they are.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

void PageHeaders(HTTPServerResponse& response, const std::string& type) {
  // With nosniff the browser keeps to this type instead of guessing one from the content; no-cache
  // makes it ask again before it reuses a stored copy.
  response.setContentType(type);
  response.set("Cache-Control", "no-cache");
  response.set("X-Content-Type-Options", "nosniff");
}

// The title is the status with Poco's phrase for it, as in "404 Not Found"; a given reason follows
// as a paragraph of its own.
void SendError(HTTPServerResponse& response, int status, const std::string& reason = {}) {
  response.setStatusAndReason(static_cast<HTTPResponse::HTTPStatus>(status));
  PageHeaders(response, "text/html; charset=UTF-8");
  const std::string title = std::to_string(status) + " " + response.getReason();
  std::string body = "<html><head><title>" + HtmlEscape(title) + "</title></head><body><h1>" + HtmlEscape(title) +
                     "</h1>";
  if (!reason.empty()) body += "<p>" + HtmlEscape(reason) + "</p>";
  body += "</body></html>";
  response.sendBuffer(body.data(), body.size());
}

void SendPage(HTTPServerResponse& response, const std::string& body) {
  PageHeaders(response, "text/html; charset=UTF-8");
  response.sendBuffer(body.data(), body.size());
}

void Redirect(HTTPServerResponse& response, const std::string& location) {
  // After a 303 the browser fetches the location with GET, so reloading the page it lands on
  // doesn't repeat the action.
  response.setStatusAndReason(HTTPResponse::HTTP_SEE_OTHER);
  response.set("Location", location);
  response.set("X-Content-Type-Options", "nosniff");
  // The explicit zero length tells a client on a kept connection that the answer is over.
  response.setContentLength(0);
  response.send();
}

// Goes by what follows the last dot, in any case: "7.JPG" gives image/jpeg. A name without a dot,
// or with an ending not listed, is sent as plain bytes.
std::string ContentType(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "gif") return "image/gif";
  if (ext == "pdf") return "application/pdf";
  if (ext == "htm" || ext == "html") return "text/html";
  if (ext == "txt") return "text/plain";
  return "application/octet-stream";
}

// The entry of the folder whose name equals name but for case; an exact match wins.
std::optional<std::string> FindEntry(DIR* dir, const std::string& name) {
  const std::string wanted = Lower(name);
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (candidate == name) return candidate;
    // Among several matches the smallest in byte order is kept, so the choice doesn't depend on
    // the order readdir gives: for "a.jpg", "A.JPG" wins over "A.jpg".
    if (Lower(candidate) == wanted && (!found || candidate < *found)) found = candidate;
  }
  return found;
}

// Opens only a name found in the folder's own listing, so a name with '/' in it matches nothing
// and gives 404.
void SendFile(HTTPServerResponse& response, const std::filesystem::path& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return SendError(response, 404);
  int fd = -1;
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting for a writer
  // when the entry is a pipe.
  if (const auto entry = FindEntry(dir, name))
    fd = ::openat(::dirfd(dir), entry->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  ::closedir(dir);
  struct stat st {};
  // Asks the opened descriptor, not the name, so the answer holds for the very file that is read
  // below. Folders, pipes and devices end here.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return SendError(response, 404);
  }
  PageHeaders(response, ContentType(name));
  response.setContentLength64(st.st_size);
  try {
    std::ostream& out = response.send();
    char buffer[65536];
    std::int64_t left = st.st_size;
    while (left > 0 && out) {
      // Reads no more than the announced length, even if the file has grown since: 100000 bytes go
      // out as 65536 and then 34464.
      const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof buffer)));
      if (n <= 0) break;
      out.write(buffer, n);
      left -= n;
    }
  } catch (...) {
    ::close(fd);
    // The descriptor has no owning object, hence the close before the exception goes on to run().
    throw;
  }
  ::close(fd);
}

bool CredentialsMatch(const HTTPServerRequest& request, const std::string& expected) {
  const std::string header = request.get("Authorization", "");
  // The scheme name counts in any case; a header shorter than "Basic " is turned down before the
  // rest is cut out.
  if (header.size() < 6 || Lower(header.substr(0, 6)) != "basic ") return false;
  std::istringstream encoded(header.substr(6));
  Poco::Base64Decoder decoder(encoded);
  std::string given;
  try {
    // Decoding stops once 4097 bytes are out, which bounds what one header can make this hold.
    char c;
    while (given.size() <= 4096 && decoder.get(c)) given += c;
  } catch (const Poco::Exception&) {
    return false;
  }
  return SameSecret(given, expected);
}

// The origin an acting request came from is this server's own, or unknown
// (typed addresses, curl): a page of another site must not switch elements.
bool SameOrigin(const HTTPServerRequest& request) {
  if (request.has("Sec-Fetch-Site")) {
    const std::string site = Lower(request.get("Sec-Fetch-Site"));
    // Browsers send "none" when the user started the request, for example from a bookmark;
    // "same-site" and "cross-site" are refused.
    if (site != "same-origin" && site != "none") return false;
  }
  const std::string own = "http://" + Lower(request.get("Host", ""));
  // Each header is checked only when it is present, and one mismatch is enough to refuse. An
  // Origin of "null" doesn't match either.
  if (request.has("Origin") && Lower(request.get("Origin")) != own) return false;
  if (request.has("Referer")) {
    const std::string referer = Lower(request.get("Referer"));
    if (referer.compare(0, own.size(), own) != 0) return false;
    if (referer.size() > own.size() && referer[own.size()] != '/' && referer[own.size()] != '?' &&
        referer[own.size()] != '#')
      return false;
  }
  return true;
}

// Language 1 is English, 2 is French, and any other number gives German.
std::string IndexPage(const std::vector<std::pair<int, std::string>>& clients, int language) {
  const auto text = [language](const char* german, const char* english, const char* french) {
    return std::string(language == 1 ? english : language == 2 ? french : german);
  };
  const std::string title = text("Veröffentlichte Frontplatten", "Published panels", "Panneaux de contrôle publiés");
  const char* lang = language == 1 ? "en" : language == 2 ? "fr" : "de";
  std::string body = std::string("<html lang=\"") + lang + "\"><head><meta charset=\"UTF-8\"><title>" + title +
                     "</title></head><body><h1>" + title + "</h1>";
  if (clients.empty())
    body += "<p>" +
            text("Keine Frontplatte ist veröffentlicht.", "No panel is published.",
                 "Aucun panneau de contrôle n´est publié.") +
            "</p>";
  for (const auto& [number, caption] : clients) {
    const std::string n = std::to_string(number);
    // Client 3 gets a link to its panel 0 and the picture /TempFiles/3.JPG. The caption is escaped
    // because it is free text.
    body += "<p><a href=\"/Front?ClientNo=" + n + "&amp;FPLNo=0\"><img src=\"/TempFiles/" + n +
            ".JPG\" alt=\"\" width=\"32\" height=\"32\"> " + HtmlEscape(caption) + "</a></p>";
  }
  return body + "</body></html>";
}

// Serves one socket, request by request, until the client or a limit ends the session.
class THttpConnection : public Poco::Net::TCPServerConnection {
 public:
  THttpConnection(const Poco::Net::StreamSocket& socket, THttpFront& front, Poco::Net::HTTPServerParams::Ptr params)
      : TCPServerConnection(socket), front_(front), params_(std::move(params)) {}

  void run() override {
    Poco::Net::HTTPServerSession session(socket(), params_);
    while (session.hasMoreRequests()) {
      try {
        Poco::Net::HTTPServerResponseImpl response(session);
        // The constructor reads and parses the request header, so the exceptions for malformed
        // requests caught below come from here.
        Poco::Net::HTTPServerRequestImpl request(response, session, params_.get());
        response.setVersion(request.getVersion());
        // The connection stays open only if the configuration, the client and the session's own
        // limit all agree.
        response.setKeepAlive(params_->getKeepAlive() && request.getKeepAlive() && session.canKeepAlive());
        front_.Handle(request, response);
        // Taken from the response again after Handle, which may have turned keep-alive off.
        session.setKeepAlive(params_->getKeepAlive() && response.getKeepAlive() && session.canKeepAlive());
      } catch (const Poco::Net::NoMessageException&) {
        // The client closed the connection without sending another request: the normal end, with
        // nothing to answer.
        break;
      } catch (const Poco::Net::MessageException& e) {
        // The reader stops at 16 KB of target and at its limits of header fields.
        const bool longTarget = e.message().find("URI") != std::string::npos;
        // Only the exception's text tells the two cases apart: a message that mentions the URI
        // gives 414, any other 400.
        Refuse(session, longTarget ? HTTPResponse::HTTP_REQUEST_URI_TOO_LONG : HTTPResponse::HTTP_BAD_REQUEST);
        LingeringClose();
        break;
      } catch (const Poco::Exception&) {
        // Other network errors, such as a timeout or a reset, end the connection without an
        // answer.
        break;
      }
    }
  }

 private:
  // The rest of a refused request is read and dropped before closing: closing on
  // unread bytes would reset the connection and could lose the answer on its way.
  void LingeringClose() {
    try {
      // Sends the end of the stream, so the client sees the answer as complete while its remaining
      // bytes can still be received.
      socket().shutdownSend();
      socket().setReceiveTimeout(Poco::Timespan(1, 0));
      char buffer[4096];
      // Ends when the client closes, when nothing arrives for one second (the receive then
      // throws), or after 1 MiB has been dropped.
      for (int total = 0; total < (1 << 20);) {
        const int n = socket().receiveBytes(buffer, sizeof buffer);
        if (n <= 0) break;
        total += n;
      }
    } catch (const Poco::Exception&) {
    }
  }
  // Answers without a request object, since parsing it failed; version and keep-alive are
  // therefore set by hand. A failure to send is ignored, as the connection closes anyway.
  static void Refuse(Poco::Net::HTTPServerSession& session, HTTPResponse::HTTPStatus status) {
    try {
      Poco::Net::HTTPServerResponseImpl response(session);
      response.setVersion(HTTPResponse::HTTP_1_1);
      response.setKeepAlive(false);
      SendError(response, status);
      session.setKeepAlive(false);
    } catch (const Poco::Exception&) {
    }
  }

  THttpFront& front_;
  Poco::Net::HTTPServerParams::Ptr params_;
};

class THttpConnections : public Poco::Net::TCPServerConnectionFactory {
 public:
  THttpConnections(THttpFront& front, Poco::Net::HTTPServerParams::Ptr params)
      : front_(front), params_(std::move(params)) {}
  Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override {
    // The TCP server takes ownership and deletes the connection after its run.
    return new THttpConnection(socket, front_, params_);
  }

 private:
  THttpFront& front_;
  Poco::Net::HTTPServerParams::Ptr params_;
};

}  // namespace

Poco::Net::TCPServerConnectionFactory::Ptr HttpConnections(THttpFront& front, Poco::Net::HTTPServerParams::Ptr params) {
  return new THttpConnections(front, std::move(params));
}

THttpFront::THttpFront(TLinks& links, THttpConfig config) : links_(links), config_(std::move(config)) {}

// The order of the checks matters: nothing about routes or clients is looked up before the
// credentials match.
void THttpFront::Handle(HTTPServerRequest& request, HTTPServerResponse& response) {
  std::size_t headerBytes = 0;
  // The 4 stands for the colon, the blank and the line end: "Host: a" counts 4 + 1 + 4 = 9 bytes.
  for (const auto& [name, value] : request) headerBytes += name.size() + value.size() + 4;
  if (headerBytes > kMaxHeaderBytes) return SendError(response, 431);
  // On loopback the Host must be this server's own name: a page of another site
  // that resolves its own name to 127.0.0.1 never gets an answer.
  if (!config_.Hosts.empty()) {
    // Only the request's side is lowered, so the configured hosts must be in lower case, with the
    // port where the browser sends one. An empty list turns the check off.
    const std::string host = Lower(request.get("Host", ""));
    if (std::find(config_.Hosts.begin(), config_.Hosts.end(), host) == config_.Hosts.end())
      return SendError(response, 400, "Unknown host");
  }
  // Never without: another user of the machine reaches loopback as well.
  if (config_.Credentials.empty() || !CredentialsMatch(request, config_.Credentials)) {
    response.set("WWW-Authenticate", "Basic realm=\"kxwebserver\", charset=\"UTF-8\"");
    return SendError(response, 401);
  }
  if (request.getMethod() != "GET") {
    response.set("Allow", "GET");
    return SendError(response, 405);
  }
  const TRoute route = ParseRoute(request.getURI(), [this](int client) { return links_.Known(client); });
  // Actions arrive as plain GETs, which a link or an image on any page could trigger, with the
  // browser adding the stored credentials; hence the check of origin.
  if ((route.Kind == TRouteKind::Action || route.Kind == TRouteKind::Submit) && !SameOrigin(request))
    return SendError(response, 403, "Actions come from this server's own pages only");
  switch (route.Kind) {
    case TRouteKind::Error:
      return SendError(response, route.Status, route.Reason);
    case TRouteKind::Index: return SendPage(response, IndexPage(links_.List(), config_.Language));
    case TRouteKind::Front:
    case TRouteKind::Details: {
      const TLinks::TAnswer page = links_.Page(route.Client, route.Panel, route.Control);
      // Only the status of a failed answer is passed on; its body is dropped.
      if (page.Status != 200) return SendError(response, page.Status);
      return SendPage(response, page.Body);
    }
    case TRouteKind::Action:
    case TRouteKind::Submit: {
      const TLinks::TAnswer done = links_.Act(route.Client, route.Query, route.Code);
      if (done.Status != 200) return SendError(response, done.Status);
      // Reached only after the action succeeded; the page at the new location is then fetched by a
      // request of its own.
      return Redirect(response, route.Location);
    }
    case TRouteKind::File:
      return SendFile(response, config_.TempFiles, route.FileName);
  }
}

}  // namespace kxweb
