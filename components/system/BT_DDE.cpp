#include "components/system/BT_DDE.h"

#include <map>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "core/VerticalCaption.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Dde.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TFamilyMember kServer{
    Untranslated("DDES"), {"DDE Server", "DDE server", "Serveur DDE"}, 4, 1, 16, 0, 18859, true, false};
constexpr TFamilyMember kClient =
    FixedMember(Untranslated("DDEC"), {"DDE Client", "DDE client", "Client DDE"}, 0, 1, 18862, true);
constexpr TFamilyMember kPoke =
    FixedMember(Untranslated("DDECP"), {"DDE Client", "DDE client", "Client DDE"}, 2, 1, 18862, true);

// Shared by every server: when an item was last published, and whose turn it is.
std::int64_t gPublishTime = 0;
TBT_DDE_Server* gCurrentServer = nullptr;

// The client's one output leaves its body too low for the usual margin, which keeps
// room for pin names it has none of: its word then fills the body down to the
// designator, so that a client is told apart from other empty bodies.
constexpr int kDesignatorMargin = 40;

void PaintDde(TBTFamily& c, TCanvas& canvas) {
  const TColor color = c.Selected ? clr::Red : clr::Black;
  if (!DrawVerticalCaptionWithin(c, canvas, "DDE", color, kVerticalCaptionMargin))
    DrawVerticalCaptionWithin(c, canvas, "DDE", color, kDesignatorMargin);
}

}  // namespace

// ---- server ----

TDdeServerConv& TBT_DDE_Server::SharedConversation() {
  // Never freed: it serves until the program ends.
  static TDdeServerConv* conv = [] {
    auto* c = new TDdeServerConv;
    c->SetName("DDE");
    return c;
  }();
  return *conv;
}

const TBT_DDE_Server* TBT_DDE_Server::CurrentServer() { return gCurrentServer; }

TBT_DDE_Server::TBT_DDE_Server() : TBTFamily(kServer) { SharedConversation(); }

TBT_DDE_Server::~TBT_DDE_Server() {
  ClearItems();
  if (gCurrentServer == this) gCurrentServer = nullptr;
}

void TBT_DDE_Server::NameInputs() {
  for (std::size_t i = 0; i < Inputs.size(); ++i) Inputs[i]->Name = "S" + std::to_string(i);
}

void TBT_DDE_Server::CreateItems() {
  ClearItems();
  if (Number < 1) return;
  for (int i = 0; i < InputCount; ++i)
    items_.push_back(
        std::make_unique<TDdeServerItem>(SharedConversation(), DdeServerItemName(SheetName, Prefix, Number, i), "0"));
}

void TBT_DDE_Server::ClearItems() { items_.clear(); }

void TBT_DDE_Server::SimStart() {
  gPublishTime = Clock().PerformanceCounter();
  gCurrentServer = nullptr;
  roundRobin_ = 0;
}

void TBT_DDE_Server::Calculate() {
  // Without an item per input (number 0, a macro sheet still named "MAIN") a server
  // has nothing to publish and takes no turn from the others.
  if (items_.empty() || static_cast<int>(items_.size()) != InputCount) return;
  const std::int64_t now = Clock().PerformanceCounter();
  if ((now - gPublishTime) * 1000 < Clock().PerformanceFrequency()) return;
  if (!gCurrentServer || !gCurrentServer->skipNext_) gCurrentServer = this;
  if (gCurrentServer != this) return;
  if (skipNext_) {
    skipNext_ = false;
    return;
  }
  gPublishTime = now;
  if (++roundRobin_ >= InputCount) roundRobin_ = 0;
  TDdeServerItem& item = *items_[static_cast<std::size_t>(roundRobin_)];
  const std::string text = GetInputString(roundRobin_);
  if (text != item.Text()) item.SetText(text);
  skipNext_ = true;
}

int TBT_DDE_Server::EditProperties() {
  const int result = EditInputCountCombo(kServer.MinInputs, kServer.MaxInputs);
  CreateItems();
  return result;
}

void TBT_DDE_Server::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintDde(*this, canvas);
}

// ---- client ----

TBT_DDE_Client::TBT_DDE_Client() : TBT_DDE_Client(kClient) {}

TBT_DDE_Client::TBT_DDE_Client(const TFamilyMember& member)
    : TBTFamily(member), clientItem_(std::make_unique<TDdeClientItem>()) {}

TBT_DDE_Client::~TBT_DDE_Client() = default;

void TBT_DDE_Client::NameOutputs() { NamePins(Outputs, {"$"}); }

void TBT_DDE_Client::SetItemConversation(TDdeClientConversation* conv) {
  clientItem_->SetDdeConv(conv ? DdeBusBackend().Conversation(conv) : nullptr);
}

void TBT_DDE_Client::SimStart() {
  if (Connected) clientItem_->SetDdeItem(ItemName);
  // The first cycle puts the item's text out even when it is the one of the last run.
  lastText_ += "x";
  lastAttempt_ = Clock().TickCount();
}

void TBT_DDE_Client::SimStop() {
  TBTFamily::SimStop();
  Connected = false;
  clientItem_->SetDdeConv(nullptr);
}

void TBT_DDE_Client::ClientCalculate() {
  if (!Connected) {
    // Every 3 s of simulation time, whatever the cycle time: a tick count that must be an
    // exact multiple of 3000 is missed by many cycle times.
    const std::uint32_t now = Clock().TickCount();
    if (!Conversation || now - lastAttempt_ < kRelinkMs) return;
    lastAttempt_ = now;
    // Close notices come only from the event loop, so none can arrive while linking.
    Connected = Conversation->SetLink(ServiceName, TopicName);
    if (Connected) {
      SetItemConversation(Conversation);
      clientItem_->SetDdeItem(ItemName);
    }
    return;
  }
  if (clientItem_->Text() != lastText_) {
    lastText_ = clientItem_->Text();
    SetOutputString(0, lastText_);
  }
}

void TBT_DDE_Client::Calculate() { ClientCalculate(); }

int TBT_DDE_Client::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(0);
  IPropertySink& sheet = dlg.Rows();
  sheet.AddEdit("Server", ServiceName, 0, 200);
  sheet.AddEdit("Thema", TopicName, 0, 200);
  sheet.AddEdit("Objekt", ItemName, 0, 200);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  return dlg.ShowModal();
}

void TBT_DDE_Client::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintDde(*this, canvas);
}

void TBT_DDE_Client::WriteFields(TWriter& writer) {
  writer.WriteString(ServiceName);
  writer.WriteString(TopicName);
  writer.WriteString(ItemName);
}

void TBT_DDE_Client::ReadFields(TReader& reader, std::uint8_t) {
  ServiceName = reader.ReadString();
  TopicName = reader.ReadString();
  ItemName = reader.ReadString();
}

// ---- poke ----

TBT_DDE_Client_Poke::TBT_DDE_Client_Poke() : TBT_DDE_Client(kPoke) {}

void TBT_DDE_Client_Poke::NameInputs() { NamePins(Inputs, {"$", "|CLK"}); }

void TBT_DDE_Client_Poke::Calculate() {
  ClientCalculate();
  if (!Connected) return;
  const bool clock = GetInputBit(1);
  if (clock == lastClock_) return;
  lastClock_ = clock;
  if (clock) return;
  TDdeClientConv* conv = DdeBusBackend().Conversation(Conversation);
  if (!conv) return;
  const std::string text = GetInputString(0);
  conv->PokeData(ItemName, text.substr(0, Utf8Advance(text, 0, kMaxPokeCharacters)));
}

// ---- backend ----

struct TDdeBusBackend::TImpl {
  std::map<const TDdeClientConversation*, std::unique_ptr<TDdeClientConv>> Conversations;
  std::map<std::string, std::unique_ptr<TDdeServerItem>> Items;
};

TDdeBusBackend::TDdeBusBackend() : impl_(std::make_unique<TImpl>()) {}
TDdeBusBackend::~TDdeBusBackend() = default;

bool TDdeBusBackend::OpenLink(TDdeClientConversation& conv, const std::string& service, const std::string& topic) {
  std::unique_ptr<TDdeClientConv>& link = impl_->Conversations[&conv];
  if (!link) {
    link = std::make_unique<TDdeClientConv>();
    link->OnClose = [&conv] { conv.Closed(); };
  }
  return link->SetLink(service, topic);
}

void TDdeBusBackend::CloseLink(TDdeClientConversation& conv) { impl_->Conversations.erase(&conv); }

void TDdeBusBackend::AddServerItem(const std::string& name, const std::string& text) {
  impl_->Items.erase(name);
  impl_->Items[name] = std::make_unique<TDdeServerItem>(TBT_DDE_Server::SharedConversation(), name, text);
}

void TDdeBusBackend::RemoveServerItem(const std::string& name) { impl_->Items.erase(name); }

TDdeClientConv* TDdeBusBackend::Conversation(const TDdeClientConversation* conv) const {
  const auto it = impl_->Conversations.find(conv);
  return it == impl_->Conversations.end() ? nullptr : it->second.get();
}

TDdeBusBackend& DdeBusBackend() {
  static TDdeBusBackend backend;
  return backend;
}

void InstallDdeBusBackend() { SetDdeBackend(&DdeBusBackend()); }
