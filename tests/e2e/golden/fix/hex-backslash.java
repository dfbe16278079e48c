class HexBackslash {
  String s0 = "x\\y";
  String s1 = "x\\y";
  String plain = "\\ \u005d";
}
