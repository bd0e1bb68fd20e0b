#include "platform/Snmp.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>

#include <arpa/inet.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

ISnmpBackend* gSnmpBackend = nullptr;

// The library reads no configuration or MIB files, keeps no state on disk and
// logs nothing: the program only speaks numeric OIDs to its boards. Its full
// start-up (init_snmp) would also set up the certificate index of its TLS
// transports in the persistent folder; the UDP transport needs only the
// transport domains.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_TOKEN_WARNINGS, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    snmp_disable_log();
    netsnmp_tdomain_init();
  });
}

TSnmpVariable FromLibrary(const netsnmp_variable_list& v) {
  TSnmpVariable out;
  for (std::size_t i = 0; i < v.name_length; ++i) {
    if (i) out.Oid += '.';
    out.Oid += std::to_string(v.name[i]);
  }
  out.Type = v.type;
  switch (v.type) {
    case ASN_INTEGER:
      if (v.val.integer) out.Number = *v.val.integer;
      break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
      if (v.val.integer) out.Number = static_cast<std::uint32_t>(*v.val.integer);
      break;
    case ASN_COUNTER64:
      if (v.val.counter64)
        out.Number = static_cast<std::int64_t>((static_cast<std::uint64_t>(v.val.counter64->high) << 32) |
                                               (v.val.counter64->low & 0xFFFFFFFFu));
      break;
    case ASN_OCTET_STR:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
      if (v.val.string) out.Bytes.assign(v.val.string, v.val.string + v.val_len);
      break;
    case ASN_OBJECT_ID:
      if (v.val.objid)
        for (std::size_t i = 0; i < v.val_len / sizeof(oid); ++i)
          out.Ids.push_back(static_cast<std::uint32_t>(v.val.objid[i]));
      break;
    default:
      break;
  }
  return out;
}

class TNetSnmpSession final : public ISnmpSession {
 public:
  ~TNetSnmpSession() override {
    if (handle_) snmp_sess_close(handle_);
  }

  bool Open(const std::string& host, std::uint16_t port, int timeoutMs) {
    InitLibrary();
    // Resolved here, once, so that the session knows the address its replies come from.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    peerAddress_ = text;
    const std::string peer = "udp:" + peerAddress_ + ":" + std::to_string(port);
    netsnmp_session s;
    snmp_sess_init(&s);
    s.peername = const_cast<char*>(peer.c_str());
    s.version = SNMP_VERSION_1;
    // No community of the session's own: the library puts it in place of a request's
    // empty one, and an empty community must go out empty.
    s.community = nullptr;
    s.community_len = 0;
    // The library never resends (a SetRequest goes out once) and frees what expired.
    s.retries = 0;
    s.timeout = static_cast<long>(timeoutMs) * 1000L;
    s.callback = &TNetSnmpSession::Received;
    s.callback_magic = this;
    handle_ = snmp_sess_open(&s);
    return handle_ != nullptr;
  }

  bool Send(const TSnmpRequest& request) override {
    netsnmp_pdu* pdu = snmp_pdu_create(request.Set ? SNMP_MSG_SET : SNMP_MSG_GET);
    if (!pdu) return false;
    // The caller's id in place of the library's own; the library matches the reply by it all the same.
    pdu->reqid = request.RequestId;
    // The community is a counted text and goes out byte for byte, a NUL in it too (the
    // library frees the copy with the PDU). An empty one takes the session's: empty too.
    if (const std::string& community = request.Community; !community.empty()) {
      pdu->community = static_cast<u_char*>(netsnmp_memdup(community.data(), community.size()));
      if (!pdu->community) {
        snmp_free_pdu(pdu);
        return false;
      }
      pdu->community_len = community.size();
    }
    for (const auto& [dotted, value] : request.Variables) {
      std::vector<std::uint32_t> ids;
      if (!ParseOid(dotted, ids) || ids.size() > MAX_OID_LEN) continue;
      std::vector<oid> name(ids.begin(), ids.end());
      if (request.Set) {
        const long v = value;
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_INTEGER, &v, sizeof v);
      } else {
        snmp_add_null_var(pdu, name.data(), name.size());
      }
    }
    if (snmp_sess_async_send(handle_, pdu, &TNetSnmpSession::Received, this) == 0) {
      snmp_free_pdu(pdu);
      return false;
    }
    ++outstanding_;
    return true;
  }

  bool Poll(TSnmpReply& reply) override {
    if (replies_.empty()) Pump();
    if (replies_.empty()) return false;
    reply = std::move(replies_.front());
    replies_.pop_front();
    return true;
  }

  int Outstanding() const override { return outstanding_; }
  std::string PeerAddress() const override { return peerAddress_; }

 private:
  void Pump() {
    netsnmp_transport* t = snmp_sess_transport(handle_);
    if (t && t->sock >= 0) {
      for (;;) {
        pollfd p{t->sock, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        netsnmp_large_fd_set set;
        netsnmp_large_fd_set_init(&set, t->sock + 1);
        NETSNMP_LARGE_FD_SET(t->sock, &set);
        snmp_sess_read2(handle_, &set);
        netsnmp_large_fd_set_cleanup(&set);
      }
    }
    snmp_sess_timeout(handle_);
  }

  static int Received(int operation, netsnmp_session*, int, netsnmp_pdu* pdu, void* magic) {
    auto* self = static_cast<TNetSnmpSession*>(magic);
    const bool answer = operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && pdu->command == SNMP_MSG_RESPONSE;
    // A request ends with its answer, its expiry or a failed send; anything else a peer sends is no reply.
    if ((answer || operation == NETSNMP_CALLBACK_OP_TIMED_OUT || operation == NETSNMP_CALLBACK_OP_SEND_FAILED) &&
        self->outstanding_ > 0)
      --self->outstanding_;
    if (!answer) return 1;
    TSnmpReply r;
    r.ErrorStatus = static_cast<int>(pdu->errstat);
    if (pdu->transport_data && pdu->transport_data_length >= static_cast<int>(sizeof(sockaddr_in))) {
      const auto* a = static_cast<const netsnmp_sockaddr_storage*>(pdu->transport_data);
      if (a->sa.sa_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a->sin.sin_addr, text, sizeof text);
        r.SenderHost = text;
        r.SenderPort = ntohs(a->sin.sin_port);
      }
    }
    for (const netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) r.Variables.push_back(FromLibrary(*v));
    self->replies_.push_back(std::move(r));
    return 1;
  }

  void* handle_ = nullptr;
  std::string peerAddress_;
  int outstanding_ = 0;
  std::deque<TSnmpReply> replies_;
};

class TNetSnmpBackend final : public ISnmpBackend {
 public:
  std::unique_ptr<ISnmpSession> Open(const std::string& host, std::uint16_t port, int libraryTimeoutMs) override {
    if (!SnmpHostAllowed(host)) return nullptr;
    auto s = std::make_unique<TNetSnmpSession>();
    if (!s->Open(host, port, libraryTimeoutMs)) return nullptr;
    return s;
  }
};

}  // namespace

bool SnmpHostAllowed(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (const char ch : host) {
    const auto c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c) && c != '-' && c != '.') return false;
  }
  return host.front() != '-' && host.front() != '.';
}

bool ParseOid(const std::string& dotted, std::vector<std::uint32_t>& ids) {
  ids.clear();
  std::size_t i = dotted.empty() || dotted[0] != '.' ? 0 : 1;
  if (i >= dotted.size()) return false;
  while (i < dotted.size()) {
    std::uint64_t v = 0;
    const std::size_t begin = i;
    while (i < dotted.size() && std::isdigit(static_cast<unsigned char>(dotted[i]))) {
      v = v * 10 + static_cast<std::uint64_t>(dotted[i] - '0');
      if (v > 0xFFFFFFFFu) return false;
      ++i;
    }
    if (i == begin) return false;
    ids.push_back(static_cast<std::uint32_t>(v));
    if (i < dotted.size()) {
      if (dotted[i] != '.' || i + 1 == dotted.size()) return false;
      ++i;
    }
  }
  return ids.size() >= 2;
}

ISnmpBackend& NetSnmpBackend() {
  static TNetSnmpBackend backend;
  return backend;
}

ISnmpBackend& SnmpBackend() { return gSnmpBackend ? *gSnmpBackend : NetSnmpBackend(); }

ISnmpBackend* SetSnmpBackend(ISnmpBackend* backend) {
  ISnmpBackend* old = gSnmpBackend ? gSnmpBackend : &NetSnmpBackend();
  gSnmpBackend = backend;
  return old;
}
