// A list of pictures of one size, as toolbars and picture lists show them.
#pragma once

#include <memory>
#include <vector>

#include "platform/Graphics.h"

class TImageList {
 public:
  TImageList(int width, int height) : width_(width), height_(height) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }

  // A new white picture of the list's size, to be drawn on; its index is Count() - 1.
  TBitmap& AddNew() {
    images_.push_back(std::make_unique<TBitmap>(width_, height_));
    return *images_.back();
  }
  // nullptr outside the list.
  const TBitmap* Image(int index) const {
    return index >= 0 && index < Count() ? images_[static_cast<std::size_t>(index)].get() : nullptr;
  }
  TBitmap* Image(int index) {
    return index >= 0 && index < Count() ? images_[static_cast<std::size_t>(index)].get() : nullptr;
  }

 private:
  int width_;
  int height_;
  std::vector<std::unique_ptr<TBitmap>> images_;
};
