#pragma once
// Not a window: the skins (style sheets) an account can choose.
#include <QString>
#include <QStringList>

namespace maktab {

// The eleven skins an account can choose, as style sheets (resource :/themes/).
// The account's `theme` column holds the index.
class Themes {
public:
    static constexpr int kCount = 11;
    static QStringList names();
    // An index outside 0..kCount-1 gives 0, the default skin.
    static int clamp(int index);
    // The skin after `current` for the "next skin" link: it wraps to 0 on reaching
    // the last index, so cycling never reaches the last skin (a stored value can).
    static int next(int current);
    // The style sheet of skin `index` (clamped).
    static QString styleSheet(int index);
    // Applies skin `index` to the whole application.
    static void apply(int index);
};

} // namespace maktab
