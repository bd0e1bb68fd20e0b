// The X server's detectable auto-repeat for the program's own connection.
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QVariant>

#include <cstdlib>

#include "platform/Keys.h"

#include <xcb/xcb.h>
// A field of the keyboard extension's header is named as a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace {

constexpr char kAsked[] = "korvixKeyRepeatsWithoutRelease";

bool AskServer(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
  if (!extension || !extension->present) return false;
  // The extension answers a client only once it has said which version it speaks.
  xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
      connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
  const bool usable = use && use->supported;
  std::free(use);
  if (!usable) return false;
  constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
      connection,
      xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0, 0, 0), nullptr);
  const bool on = flags && (flags->supported & detectable) && (flags->value & detectable);
  std::free(flags);
  return on;
}

}  // namespace

bool KeyRepeatsWithoutRelease() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return false;
  // Kept on the application: a later one has a connection of its own.
  if (const QVariant asked = app->property(kAsked); asked.isValid()) return asked.toBool();
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  const bool on = x11 && x11->connection() && AskServer(x11->connection());
  app->setProperty(kAsked, on);
  return on;
}
