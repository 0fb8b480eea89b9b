// A CommonJS program: the ES module hvlic comes in through import().
//   node consumer.cjs LICENSE_TEXT
async function main() {
  const { decode } = await import("hvlic");
  const license = decode(process.argv[2]);
  console.log(`${license.sn} ${license.end_time}`);
}
main();
