#pragma once
// Competition-class names of the three naming schemes and the implement weights of the throws.
//
// Every function takes a sex code and an age in whole years. The sex code is compared in upper
// case with "M": "M" gives the men's text, every other code (also an empty one) the women's.
// An empty result means "no class" or "no weight".
//
// The class-name functions are pure; the only setting they depend on (kids under 8 named by
// their exact age) is passed in. The overloads without that argument read it from the
// competition settings.

#include <QString>

// Scheme 1 "DLV-Wettkampfklassen". With akUnter8 the youngest get "Kinder M7", "Kinder W6", ...
QString GetWettkampfklasseDLV(const QString &aGeschlecht, int aAlter, bool akUnter8);
// The same with AKUnter8 of the open competition (off when no competition exists).
QString GetWettkampfklasseDLV(const QString &aGeschlecht, int aAlter);
// Scheme 2 "DLV-Wettkampfklassen M" (the older pupil classes A to D).
QString GetWettkampfklasseDLVM(const QString &aGeschlecht, int aAlter);
// Scheme 3 "IAAF-Wettkampfklassen".
QString GetWettkampfklasseIAAF(const QString &aGeschlecht, int aAlter);

// Implement weights as printed on the lists ("7,26 kg", "600 g"); empty under 12.
QString GetGewichtKugel(const QString &aGeschlecht, int aAlter);
QString GetGewichtDiskus(const QString &aGeschlecht, int aAlter);
QString GetGewichtHammer(const QString &aGeschlecht, int aAlter);
QString GetGewichtSpeer(const QString &aGeschlecht, int aAlter);

// The class name for a participant under a class scheme code (0 none, 1 to 3 the schemes above,
// 4 the age group itself, anything else none). The age group is passed in because scheme 4
// uses it unchanged.
QString WettkampfklasseForScheme(int zuordnungWK, const QString &aGeschlecht, int aAlter,
                                 const QString &altersgruppe, bool akUnter8);
