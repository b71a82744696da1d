#pragma once
// How a desktop removal goes: to the Trash (with session Undo) or permanently.
namespace bn {

enum class DesktopRemovalChoice { Trash, Permanent };

}  // namespace bn
