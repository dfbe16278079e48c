class HexNewline {
  String s0 = "x\ny";
  String s1 = "x\ny";
  String plain = "\n \u00a0";
}
