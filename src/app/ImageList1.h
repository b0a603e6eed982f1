#pragma once

#include <QIcon>

// The program's thirteen 16 x 16 pictures, shared by menus, tool bars and actions.
namespace ImageList1 {

constexpr int kCount = 13;
QIcon icon(int index);

} // namespace ImageList1
