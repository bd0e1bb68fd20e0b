// A plot widget as the recorder elements set it up (no bevels, no border), shown
// offscreen at a size whose grid is 400 x 300 pixels, with the user's conventions
// fixed, and helpers that read what a part paints.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "instruments/Graf.h"
#include "platform/Locale.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

class GrafTest : public ::testing::Test {
 protected:
  void SetUp() override {
    userlocale::SetOverride(userlocale::Override{".", "%H:%M:%S", "%d.%m.%Y"});
    graf = std::make_unique<TGraf>();
    graf->BevelOuter = bvNone;
    graf->BevelInner = bvNone;
    graf->BorderWidth = 0;
    graf->resize(430, 325);
    graf->ApplyFrame();
    graf->show();
    graf->OnZoomChanged = [this] { ++zoomEvents; };
  }
  void TearDown() override {
    graf.reset();
    userlocale::SetOverride(std::nullopt);
  }

  // Three curves over the samples: a ramp, a sine-like wave and a constant.
  void AddThreeCurves() {
    samples.clear();
    for (int i = 0; i <= 100; ++i) samples.push_back({i * 0.1, i * 0.1});
    for (int i = 0; i <= 100; ++i) samples.push_back({i * 0.1, 5 + 4 * std::sin(i * 0.2)});
    for (int i = 0; i <= 100; ++i) samples.push_back({i * 0.1, -1});
    const TColor colors[] = {clr::Red, clr::Blue, clr::Green};
    for (int c = 0; c < 3; ++c) {
      TKurve* k = graf->AddCurve();
      k->Color = colors[c];
      k->PenWidth = 1;
      k->Samples = &samples;
      for (int i = 0; i <= 100; ++i) k->DisplayList.push_back(c * 101 + i);
    }
  }

  // The texts a part writes, with their positions.
  struct Written {
    std::string text;
    int x, y;
  };
  static std::vector<Written> TextsOf(TGrafPart& part) {
    TRecordingCanvas canvas(part.width(), part.height());
    part.Paint(canvas, TRect(0, 0, part.width(), part.height()));
    std::vector<Written> out;
    for (const TCanvasCall& c : canvas.CallsNamed("TextOut")) out.push_back({c.Text, c.Args[0], c.Args[1]});
    return out;
  }

  std::unique_ptr<TGraf> graf;
  std::vector<TSamplePoint> samples;
  int zoomEvents = 0;
  TRecordingDialogs dialogs;
};
