class OctalBackspace {
  String s0 = "x\by";
  String s1 = "x\by";
  String plain = "\b \0 \101";
}
