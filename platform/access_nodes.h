// The layer's windows, controls and error box as nodes for the accessibility module. Nodes are
// made when the module first asks and live as long as what they describe.
#pragma once

#include "accessibility/contract.h"
#include "platform/accessibility.h"

#include <vector>

namespace accessibility {

accessibility::Node* NodeFor(TControl& control);
accessibility::Node* NodeFor(TForm& form);
// The node made so far, or null.
accessibility::Node* FindNode(const TControl& control);
accessibility::Node* FindNode(const TForm& form);
// The node of a form's window, a control's widget or a part of the error box, or null.
accessibility::Node* NodeForWidget(Fl_Widget* widget);
// The windows on screen: forms, then the error box.
std::vector<accessibility::Node*> WindowNodes();

// The error box's node while it shows (the module has been told it is gone before it ends).
accessibility::Node* OpenBox(const ErrorBoxView& view);
accessibility::Node* ShownBox();
void CloseBox();

// After the module was told a control or form is gone for good.
void DropNode(const TControl& control);
void DropNode(const TForm& form);

} // namespace accessibility
