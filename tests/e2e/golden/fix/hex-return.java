class HexReturn {
  String s0 = "x\ry";
  String s1 = "x\ry";
  String plain = "\r \u00d0";
}
