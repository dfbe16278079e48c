class HexDoubleQuote {
  String s0 = "x\"y";
  String plain = "\" \u0023";
}
