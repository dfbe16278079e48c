class HexTab {
  String s0 = "x\ty";
  String plain = "\t \u0019";
}
