// A main window with the real front panel and the panel-bound components installed,
// and components placed on its sheet as the user places them.
#pragma once

#include <QComboBox>

#include "frontpanel/FrontPanel.h"
#include "frontpanel/bound/PanelBound.h"
#include "testsupport/app/AppFixture.h"

class PanelAppTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    previous_ = panel::FrontPanelFactory;
    panel::FrontPanelFactory = &panel::MakeFrontPanel;
    InstallPanelBoundClasses();
  }
  void TearDown() override {
    Form.reset();
    panel::FrontPanelFactory = previous_;
  }
  // Placed as the user places a component: created by name and pasted at the mouse.
  TIOBauteil* PlaceByName(const std::string& name) {
    Form->CreateCombo->addItem(QString::fromStdString(name));
    Form->CreateCombo->setCurrentText(QString::fromStdString(name));
    Form->Button1Click();
    Form->RootSheet->EndDrag(true);
    return LastComponent();
  }
  // The pin segments of a component come after it.
  TIOBauteil* LastComponent() {
    const auto& objects = Form->RootSheet->Objects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
      if (auto* c = dynamic_cast<TIOBauteil*>(*it)) return c;
    return nullptr;
  }

 private:
  TFrontPanelFactory previous_ = nullptr;
};
