class HexBackspace {
  String s0 = "x\by";
  String plain = "\b \u0041";
}
