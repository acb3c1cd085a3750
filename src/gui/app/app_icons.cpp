/*
 * Each call builds a fresh QIcon from a fixed resource path.
 */
#include "app/app_icons.h"

namespace corvex::gui {

QIcon ApplicationIcon() { return QIcon(":/corvex/corvex.svg"); }

QIcon DecorationPicture() { return QIcon(":/corvex/reader-coil.svg"); }

}  // namespace corvex::gui
