class HexFormfeed {
  String s0 = "x\fy";
  String s1 = "x\fy";
  String plain = "\f \u00c0";
}
