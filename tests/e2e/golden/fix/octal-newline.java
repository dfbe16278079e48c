class OctalNewline {
  String s0 = "x\ny";
  String s1 = "x\ny";
  String plain = "\n \112";
}
