class HexSingleQuote {
  String s0 = "x\'y";
  String plain = "\' \u0028";
}
