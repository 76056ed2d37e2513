// The other side of the save-file interop tests and benchmark: the progress record and the item
// record declared as the game's classes, read and written with the runtime's own binary formatter.
//
//   peer read FILE          reads FILE and prints its dump
//   peer write CASE FILE    writes the record of CASE to FILE and prints its dump
//   peer bench CASE SECONDS times encoding and decoding the record into a memory stream
//
// A dump is one line per field, "name=value", items as "equipItem[i].name=value"; floats as their
// bits, strings as their UTF-8 bytes (null and empty alike as ""), so both sides print exactly the
// same text for the same record.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace DataInfo {

[Serializable]
public class Item {
    public enum ItemType { TIMER = 0, EXP = 1, MYOUNG_SUNG = 2, CHARACTER = 3 }
    public enum ItemCalc { INC_VALUE = 0, PERCENT = 1, BOOL = 2 }

    public ItemType itemType;
    public ItemCalc itemCalc;
    public string name;
    public string desc;
    public string desc_korean;
    public string desc_Chinese;
    public string desc_Japanese;
    public float value;
    public int value_kill;
    public int value_gem;
    public int value_gold;
    public bool ishave;
}

[Serializable]
public class GameData {
    public bool have_ZhoWoon, have_YuPo, have_JunWei, have_CaoCao, have_SuSu, have_HuJeo, have_HaHooYun,
        have_SunYu, have_JegalRyang, have_HwangGae, have_SonShangHyang, have_JooYu, have_SonGuan,
        have_BangTong, have_SaMaYi;
    public int expPoint_GaunYu, expPoint_RyuBi, expPoint_ZhangBi, expPoint_ZhoWoon, expPoint_YuPo,
        expPoint_JunWei, expPoint_CaoCao, expPoint_SuSu, expPoint_HuJeo, expPoint_HaHooYun, expPoint_SunYu,
        expPoint_JegalRyang, expPoint_HwangGae, expPoint_SonShangHyang, expPoint_JooYu, expPoint_SonGuan,
        expPoint_BangTong, expPoint_SaMaYi;
    public int level_count_GaunYu, level_count_RyuBi, level_count_ZhangBi, level_count_ZhoWoon,
        level_count_YuPo, level_count_JunWei, level_count_CaoCao, level_count_SuSu, level_count_HuJeo,
        level_count_HaHooYun, level_count_SunYu, level_count_JegalRyang, level_count_HwangGae,
        level_count_SonShangHyang, level_count_JooYu, level_count_SonGuan, level_count_BangTong,
        level_count_SaMaYi;
    public int gold;
    public int myoung_sung;
    public int kill_Count;
    public int win_Count_Start;
    public int clearedStageCount;
    public List<Item> equipItem = new List<Item>();
    public bool ishavingChungGang, ishavingYoungGul, ishavingSheildOne, ishavingSheildTwo, ishavingTimer,
        ishavingClover, ishavingGiftBox, ishavingPowerUp, ishavingShieldUp, ishavingSpeedUp,
        ishavingWizardJegal, ishavingWizardBangTong, ishavingAllPlayer;

    public GameData() {
        level_count_GaunYu = 1; level_count_RyuBi = 1; level_count_ZhangBi = 1;
        level_count_ZhoWoon = 5; level_count_YuPo = 5; level_count_JunWei = 9; level_count_CaoCao = 12;
        level_count_SuSu = 9; level_count_HuJeo = 9; level_count_HaHooYun = 12; level_count_SunYu = 12;
        level_count_JegalRyang = 12; level_count_HwangGae = 15; level_count_SonShangHyang = 15;
        level_count_JooYu = 15; level_count_SonGuan = 15; level_count_BangTong = 18; level_count_SaMaYi = 18;
        gold = 2000;
    }
}

}  // namespace DataInfo

static class Peer {
    static string Text(object v) {
        if (v == null) return "\"\"";
        if (v is bool) return (bool)v ? "true" : "false";
        if (v is float) return "bits:" + BitConverter.ToInt32(BitConverter.GetBytes((float)v), 0).ToString("x8");
        if (v is Enum) return Convert.ToInt32(v).ToString();
        if (v is int) return ((int)v).ToString(System.Globalization.CultureInfo.InvariantCulture);
        if (v is string) {
            var sb = new StringBuilder("\"");
            foreach (byte b in Encoding.UTF8.GetBytes((string)v)) {
                if (b >= 0x20 && b < 0x7f && b != (byte)'"' && b != (byte)'\\') sb.Append((char)b);
                else sb.AppendFormat("\\x{0:x2}", b);
            }
            return sb.Append('"').ToString();
        }
        throw new InvalidDataException("no dump form for " + v.GetType());
    }

    static void DumpFields(object o, string prefix, StringBuilder sb) {
        foreach (FieldInfo f in o.GetType().GetFields(BindingFlags.Public | BindingFlags.Instance)) {
            object v = f.GetValue(o);
            if (v is List<DataInfo.Item>) {
                var list = (List<DataInfo.Item>)v;
                sb.AppendFormat("{0}{1}.count={2}\n", prefix, f.Name, list.Count);
                for (int i = 0; i < list.Count; ++i) DumpFields(list[i] ?? new DataInfo.Item(),
                                                                prefix + f.Name + "[" + i + "].", sb);
            } else {
                sb.AppendFormat("{0}{1}={2}\n", prefix, f.Name, Text(v));
            }
        }
    }

    static string Dump(DataInfo.GameData g) {
        var sb = new StringBuilder();
        DumpFields(g, "", sb);
        return sb.ToString();
    }

    // The records the tests ask for by name.
    static DataInfo.GameData Case(string name) {
        var g = new DataInfo.GameData();
        if (name == "defaults") return g;
        if (name == "items" || name == "bench-items") {
            g.gold = 123456;
            g.have_CaoCao = true;
            g.ishavingAllPlayer = true;
            g.equipItem.Add(new DataInfo.Item {
                itemType = DataInfo.Item.ItemType.CHARACTER, itemCalc = DataInfo.Item.ItemCalc.BOOL,
                name = "HuJeo", desc = "Unlocks a hero", desc_korean = "\uC601\uC6C5", desc_Chinese = null,
                desc_Japanese = "", value = 1.5f, value_kill = 300, value_gem = 20, value_gold = 5000,
                ishave = true });
            g.equipItem.Add(new DataInfo.Item {
                itemType = DataInfo.Item.ItemType.EXP, itemCalc = DataInfo.Item.ItemCalc.PERCENT,
                name = "HuJeo", value = -0.25f, value_kill = -1, value_gem = int.MaxValue,
                value_gold = int.MinValue });
            g.equipItem.Add(new DataInfo.Item { itemType = DataInfo.Item.ItemType.TIMER, name = "Timer" });
            return g;
        }
        if (name == "changed") {
            int n = 0;
            foreach (FieldInfo f in g.GetType().GetFields()) {
                ++n;
                if (f.FieldType == typeof(bool)) f.SetValue(g, true);
                else if (f.FieldType == typeof(int)) f.SetValue(g, n * 1000 + 7);
            }
            return g;
        }
        throw new ArgumentException("unknown case " + name);
    }

    static byte[] Encode(DataInfo.GameData g) {
        var ms = new MemoryStream();
        new BinaryFormatter().Serialize(ms, g);
        return ms.ToArray();
    }

    static DataInfo.GameData Decode(byte[] bytes) {
        return (DataInfo.GameData) new BinaryFormatter().Deserialize(new MemoryStream(bytes));
    }

    // Runs `op` in batches until `seconds` have passed and returns nanoseconds per call.
    static double Time(Action op, double seconds) {
        for (int i = 0; i < 200; ++i) op();  // warm the JIT and the formatter's caches
        long calls = 0;
        var sw = Stopwatch.StartNew();
        while (sw.Elapsed.TotalSeconds < seconds) {
            for (int i = 0; i < 100; ++i) op();
            calls += 100;
        }
        return sw.Elapsed.TotalMilliseconds * 1e6 / calls;
    }

    static int Main(string[] args) {
        try {
            if (args.Length == 2 && args[0] == "read") {
                Console.Write(Dump(Decode(File.ReadAllBytes(args[1]))));
                return 0;
            }
            if (args.Length == 3 && args[0] == "write") {
                var g = Case(args[1]);
                File.WriteAllBytes(args[2], Encode(g));
                Console.Write(Dump(g));
                return 0;
            }
            if (args.Length == 3 && args[0] == "bench") {
                var g = Case(args[1]);
                double seconds = double.Parse(args[2], System.Globalization.CultureInfo.InvariantCulture);
                byte[] bytes = Encode(g);
                // One formatter per call, as a save does; the stream is in memory.
                double enc = Time(() => Encode(g), seconds);
                double dec = Time(() => Decode(bytes), seconds);
                Console.WriteLine("reference {0} bytes={1} encode_ns={2:F0} decode_ns={3:F0}", args[1],
                                  bytes.Length, enc, dec);
                return 0;
            }
            Console.Error.WriteLine("usage: peer read FILE | peer write CASE FILE | peer bench CASE SECONDS");
            return 64;
        } catch (Exception e) {
            Console.Error.WriteLine("peer: " + e.GetType().Name + ": " + e.Message);
            return 2;
        }
    }
}
