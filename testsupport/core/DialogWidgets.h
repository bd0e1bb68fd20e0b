// The widgets behind a property dialog the model asked for: with the dialog library
// installed (as the widget test main does) every such dialog is the shared sheet's kind.
#pragma once

#include <QFrame>
#include <QWidget>

#include "core/PropertySink.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"

inline TDefault_Dlg& DialogWidgets(IPropertyDialog& dialog) { return static_cast<TDefault_Dlg&>(dialog); }
inline TPropScrollbox& DialogSheet(IPropertyDialog& dialog) { return *DialogWidgets(dialog).PropScrollbox; }
// The dialog's window, for pictures of it.
inline QWidget& DialogWindow(IPropertyDialog& dialog) { return *DialogWidgets(dialog).Panel1->window(); }
