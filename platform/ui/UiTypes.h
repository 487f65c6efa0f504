#pragma once
// Small enumerations shared by the control kinds.

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Case rule of an edit: as typed, upper or lower case.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
