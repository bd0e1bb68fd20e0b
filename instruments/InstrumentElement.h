// What the oscilloscope's and the logic analyser's panel elements share: the
// window the binding stores in them (owned by the component), ten hot keys with
// the class's action list, the window filling the element as it is sized, the
// element's size after its record head, the snapshot with the window in it, the
// image map of the tool buttons with their web actions, and the form of the
// detail page around the class's own fields.
#pragma once

#include <QComboBox>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Hotkey.h"
#include "core/Translate.h"
#include "frontpanel/FP_Element.h"
#include "instruments/InstrumentForm.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"

template <class W>
class TInstrumentElement : public TPanelElement {
 public:
  enum : int { kWebSlope = 4, kWebStart = 6, kWebTools = 16 };

  // Set by the binding; the component owns it.
  W* Window = nullptr;
  std::vector<std::string> HotkeyActions;

  ~TInstrumentElement() override {
    if (Window) Window->ForgetElement();
  }

  virtual void HotkeyDown(int action) = 0;
  virtual void HotkeyUp(int action) = 0;

  void ElementResized(int, int, int, int) override {
    if (Window) Window->FillHost();
  }

  void WriteToStream(TStream& stream, TWriter& w) override {
    TPanelElement::WriteToStream(stream, w);
    w.WriteRawInt16(static_cast<std::int16_t>(Width));
    w.WriteRawInt16(static_cast<std::int16_t>(Height));
  }

  void WriteImageHtml(TStringList& lines) override { WriteControlsHtml(lines); }
  void WriteControlsHtml(TStringList& lines) override {
    std::vector<instrument::TMapArea> areas;
    if (Window) {
      // The start button shows exactly while the manual trigger is chosen.
      if (Window->SB_Start->isVisibleTo(Window)) areas.push_back({kWebStart, Window->SB_Start});
      if (Window->ToolsVisible) areas.push_back({kWebSlope, Window->TriggerBtn});
      areas.push_back({kWebTools, Window->ToolBtn});
    }
    instrument::WriteImageMap(*this, *this, areas, lines);
  }
  void WebAction(int code) override {
    if (!Window) return TPanelElement::WebAction(code);
    switch (code) {
      case kWebSlope: Window->TriggerBtn->click(); break;
      case kWebStart: Window->SB_Start->click(); break;
      case kWebTools: Window->ToolBtn->click(); break;
      default: TPanelElement::WebAction(code);
    }
  }

 protected:
  explicit TInstrumentElement(std::vector<std::string> actions) : HotkeyActions(std::move(actions)) {
    HotkeyActionNames = HotkeyActions;
    for (int i = 0; i < 10; ++i) {
      auto h = std::make_unique<THotkey>();
      h->OnKeyDown = [this](THotkey* k) { HotkeyDown(k->ActionIndex); };
      h->OnKeyUp = [this](THotkey* k) { HotkeyUp(k->ActionIndex); };
      Hotkeys.push_back(std::move(h));
    }
    BevelOuter = panel::bvLowered;
    BevelWidth = 1;
    SetBounds(Left, Top, 320, 192);
  }

  void resizeEvent(QResizeEvent* event) override {
    TPanelElement::resizeEvent(event);
    if (Window) Window->FillHost();
  }

  // The size after the record head, kept to what the window can show.
  void ReadSize(TReader& r, int minWidth, int minHeight, int maxSize) {
    const int width = r.ReadRawInt16();
    const int height = r.ReadRawInt16();
    SetBounds(Left, Top, std::clamp(width, minWidth, maxSize), std::clamp(height, minHeight, maxSize));
  }

  // The detail page's title, form and trigger list; its tail after the class's fields.
  void WriteFormHead(TStringList& lines) {
    WriteTitleHtml(lines);
    lines.Add("</BR>");
    lines.Add("<form action=\"" + panel::WebFormPrefix + "/Submit\">");
    SelectList(lines, Window->TriggerCombo, 'T');
  }
  void WriteFormTail(TStringList& lines) {
    lines.Add("<HR>");
    lines.Add("</BR>");
    lines.Add("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
    lines.Add("</form>");
  }
  void SelectList(TStringList& lines, QComboBox* list, char prefix) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i).toStdString());
    HtmlSelectList(lines, items, list->currentIndex(), list->width(), list->toolTip().toStdString(), prefix);
  }
  // The name of the element's form fields.
  std::string FieldName() const {
    return "Client" + std::to_string(panel::WebClientNo) + ".FPL" + std::to_string(FrontplattenNR) + "." + GetWebName();
  }
};
