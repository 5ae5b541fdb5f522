// The save's classes as .NET declares them: the names and members our save stream names. Built
// into the programs that run the .NET binary formatter on our files (Interchange.cs, and the
// formatter benchmark bench/formatter/SaveFormatter.cs).
using System;
using System.Collections.Generic;

namespace VelmorLib.Saving {
    [Serializable]
    public class SaveGame {
        public int currency;
        public float timePlayed;
        public ComposedLevelDataList levels;
        public List<InventoryItem> inventory;
        private bool dirty;

        public bool IsDirty { get { return dirty; } }
        public void SetDirty() { dirty = true; }

        [Serializable]
        public class LevelData {
            public bool unlocked;
            public bool finished;
            public bool[] ranking = new bool[3];
            public Dictionary<string, string> customData = new Dictionary<string, string>();
        }

        [Serializable]
        public class InventoryItem {
            public string itemId;
            public int amount;
        }
    }

    [Serializable]
    public class ComposedLevelDataList {
        public List<Wrapper> levels = new List<Wrapper>();

        [Serializable]
        public class Wrapper {
            public List<SaveGame.LevelData> list = new List<SaveGame.LevelData>();
        }
    }
}

[Serializable]
public class KorvexSave : VelmorLib.Saving.SaveGame {
    public bool fetchedFromCloud;
    public Dictionary<string, string> userData;
    public int sessionCount;
}
