// The character voice's clip catalogue, the 370 region-name clips and the rules
// that chain them into what the voice says for a notification. Pure: the
// queue that plays the chains lives in characterVoice.ts.

import { INTENSITY_LEVELS, intensityRank, type IntensityLevel } from "../model/records";
import type { NotificationCandidate } from "./notificationCandidate";

const CLIP_DIR = "/sounds/character/";

/** Phrase clips by catalogue name. */
export const VOICE_CATALOGUE = {
  earthquakeInfo: `${CLIP_DIR}earthquake-info.mp3`,
  intensity4OrMore: `${CLIP_DIR}intensity-4-or-more.mp3`,
  tsunamiAdvisory: `${CLIP_DIR}tsunami-advisory.mp3`,
  tsunamiWarning: `${CLIP_DIR}tsunami-warning.mp3`,
  majorTsunamiWarning: `${CLIP_DIR}major-tsunami-warning.mp3`,
  testStart: `${CLIP_DIR}test-start.mp3`,
  testEnd: `${CLIP_DIR}test-end.mp3`,
  checkScreen: `${CLIP_DIR}check-screen.mp3`,
  deJishinDesu: `${CLIP_DIR}de-jishin-desu.mp3`,
  deKinkyuJishinSokuhoDesu: `${CLIP_DIR}de-kinkyu-jishin-sokuho-desu.mp3`,
  deTsuyoiJishinDesu: `${CLIP_DIR}de-tsuyoi-jishin-desu.mp3`,
  saidaiShindo: `${CLIP_DIR}saidai-shindo.mp3`,
} as const;

export type VoiceCatalogueKey = keyof typeof VOICE_CATALOGUE;

/** Intensity words said after `saidaiShindo`; "0" and "unknown" have none. */
export const INTENSITY_VOICE_CLIPS: Readonly<Partial<Record<IntensityLevel, string>>> = {
  "1": `${CLIP_DIR}shindo-1.mp3`,
  "2": `${CLIP_DIR}shindo-2.mp3`,
  "3": `${CLIP_DIR}shindo-3.mp3`,
  "4": `${CLIP_DIR}shindo-4.mp3`,
  "5-": `${CLIP_DIR}shindo-5-jaku.mp3`,
  "5+": `${CLIP_DIR}shindo-5-kyou.mp3`,
  "6-": `${CLIP_DIR}shindo-6-jaku.mp3`,
  "6+": `${CLIP_DIR}shindo-6-kyou.mp3`,
  "7": `${CLIP_DIR}shindo-7.mp3`,
};

/** Packaged for trying the voice out; no rule plays it. */
export const VOICE_TEST_CLIP = `${CLIP_DIR}test.mp3`;

/** Every phrase clip the voice packages: the catalogue, the test clip and the intensities (22). */
export const PHRASE_CLIPS: readonly string[] = [
  ...Object.values(VOICE_CATALOGUE),
  VOICE_TEST_CLIP,
  ...INTENSITY_LEVELS.flatMap((level) => INTENSITY_VOICE_CLIPS[level] ?? []),
];

// ---- region table ----------------------------------------------------------

export const REGION_AREAS = [
  "hokkaido",
  "tohoku",
  "kanto",
  "chubu",
  "kinki",
  "chugoku",
  "shikoku",
  "kyushu",
  "okinawa",
] as const;
export type RegionArea = (typeof REGION_AREAS)[number];
export type RegionType = "prefecture" | "area" | "epicenter";

/** [clip name, the place name reports carry] */
type RegionPair = readonly [id: string, label: string];

interface AreaTable {
  prefectures: readonly RegionPair[];
  /** Sub-prefectural area names. */
  areas: readonly RegionPair[];
  epicenters: readonly RegionPair[];
}

const AREA_TABLES: Readonly<Record<RegionArea, AreaTable>> = {
  hokkaido: {
    prefectures: [["hokkaido", "北海道"]],
    areas: [
      ["ishikari-hokubu", "石狩地方北部"],
      ["ishikari-chubu", "石狩地方中部"],
      ["ishikari-nanbu", "石狩地方南部"],
      ["oshima-hokubu", "渡島地方北部"],
      ["oshima-tobu", "渡島地方東部"],
      ["oshima-seibu", "渡島地方西部"],
      ["hiyama", "檜山地方"],
      ["shiribeshi-hokubu", "後志地方北部"],
      ["shiribeshi-tobu", "後志地方東部"],
      ["shiribeshi-seibu", "後志地方西部"],
      ["sorachi-hokubu", "空知地方北部"],
      ["sorachi-chubu", "空知地方中部"],
      ["sorachi-nanbu", "空知地方南部"],
      ["kamikawa-hokubu", "上川地方北部"],
      ["kamikawa-chubu", "上川地方中部"],
      ["kamikawa-nanbu", "上川地方南部"],
      ["rumoi-chuhokubu", "留萌地方中北部"],
      ["rumoi-nanbu", "留萌地方南部"],
      ["soya-hokubu", "宗谷地方北部"],
      ["soya-nanbu", "宗谷地方南部"],
      ["abashiri", "網走地方"],
      ["kitami", "北見地方"],
      ["monbetsu", "紋別地方"],
      ["iburi-seibu", "胆振地方西部"],
      ["iburi-chutobu", "胆振地方中東部"],
      ["hidaka-seibu", "日高地方西部"],
      ["hidaka-chubu", "日高地方中部"],
      ["hidaka-tobu", "日高地方東部"],
      ["tokachi-hokubu", "十勝地方北部"],
      ["tokachi-chubu", "十勝地方中部"],
      ["tokachi-nanbu", "十勝地方南部"],
      ["kushiro-hokubu", "釧路地方北部"],
      ["kushiro-chunanbu", "釧路地方中南部"],
      ["nemuro-hokubu", "根室地方北部"],
      ["nemuro-chubu", "根室地方中部"],
      ["nemuro-nanbu", "根室地方南部"],
    ],
    epicenters: [
      ["hokkaido-hokusei-oki", "北海道北西沖"],
      ["hokkaido-seiho-oki", "北海道西方沖"],
      ["hokkaido-nansei-oki", "北海道南西沖"],
      ["hokkaido-nanto-oki", "北海道南東沖"],
      ["hokkaido-toho-oki", "北海道東方沖"],
      ["nemuro-hanto-nanto-oki", "根室半島南東沖"],
      ["kushiro-oki", "釧路沖"],
      ["tokachi-oki", "十勝沖"],
      ["urakawa-oki", "浦河沖"],
      ["tomakomai-oki", "苫小牧沖"],
      ["soya-toho-oki", "宗谷東方沖"],
      ["soya-kaikyo", "宗谷海峡"],
      ["abashiri-oki", "網走沖"],
      ["okhotsk-kai-nanbu", "オホーツク海南部"],
      ["etorofu-to-fukin", "択捉島付近"],
      ["etorofu-to-nanto-oki", "択捉島南東沖"],
      ["chishima-retto", "千島列島"],
      ["chishima-retto-nanto-oki", "千島列島南東沖"],
      ["kunashiri-to-fukin", "国後島付近"],
      ["shikotan-to-fukin", "色丹島付近"],
      ["sakhalin-seiho-oki", "サハリン西方沖"],
      ["nihonkai-hokubu", "日本海北部"],
    ],
  },
  tohoku: {
    prefectures: [
      ["aomori", "青森県"],
      ["iwate", "岩手県"],
      ["miyagi", "宮城県"],
      ["akita", "秋田県"],
      ["yamagata", "山形県"],
      ["fukushima", "福島県"],
    ],
    areas: [
      ["aomori-tsugaru-hokubu", "青森県津軽北部"],
      ["aomori-tsugaru-nanbu", "青森県津軽南部"],
      ["aomori-sanpachi-kamikita", "青森県三八上北"],
      ["aomori-shimokita", "青森県下北"],
      ["iwate-engan-hokubu", "岩手県沿岸北部"],
      ["iwate-engan-nanbu", "岩手県沿岸南部"],
      ["iwate-nairiku-hokubu", "岩手県内陸北部"],
      ["iwate-nairiku-nanbu", "岩手県内陸南部"],
      ["miyagi-hokubu", "宮城県北部"],
      ["miyagi-nanbu", "宮城県南部"],
      ["miyagi-chubu", "宮城県中部"],
      ["akita-engan-hokubu", "秋田県沿岸北部"],
      ["akita-engan-nanbu", "秋田県沿岸南部"],
      ["akita-nairiku-hokubu", "秋田県内陸北部"],
      ["akita-nairiku-nanbu", "秋田県内陸南部"],
      ["yamagata-shonai", "山形県庄内"],
      ["yamagata-mogami", "山形県最上"],
      ["yamagata-murayama", "山形県村山"],
      ["yamagata-okitama", "山形県置賜"],
      ["fukushima-nakadori", "福島県中通り"],
      ["fukushima-hamadori", "福島県浜通り"],
      ["fukushima-aizu", "福島県会津"],
    ],
    epicenters: [
      ["aomori-toho-oki", "青森県東方沖"],
      ["aomori-seiho-oki", "青森県西方沖"],
      ["aomori-sanpachi-kamikita-chiho", "青森県三八上北地方"],
      ["aomori-shimokita-chiho", "青森県下北地方"],
      ["mutsu-wan", "陸奥湾"],
      ["tsugaru-kaikyo", "津軽海峡"],
      ["iwate-oki", "岩手県沖"],
      ["miyagi-oki", "宮城県沖"],
      ["sanriku-oki", "三陸沖"],
      ["fukushima-oki", "福島県沖"],
      ["akita-oki", "秋田県沖"],
      ["yamagata-oki", "山形県沖"],
      ["yamagata-shonai-chiho", "山形県庄内地方"],
      ["yamagata-mogami-chiho", "山形県最上地方"],
      ["yamagata-murayama-chiho", "山形県村山地方"],
      ["yamagata-okitama-chiho", "山形県置賜地方"],
      ["nihonkai-hokubu", "日本海北部"],
      ["nihonkai-chubu", "日本海中部"],
    ],
  },
  kanto: {
    prefectures: [
      ["ibaraki", "茨城県"],
      ["tochigi", "栃木県"],
      ["gunma", "群馬県"],
      ["saitama", "埼玉県"],
      ["chiba", "千葉県"],
      ["tokyo", "東京都"],
      ["kanagawa", "神奈川県"],
    ],
    areas: [
      ["ibaraki-hokubu", "茨城県北部"],
      ["ibaraki-nanbu", "茨城県南部"],
      ["tochigi-hokubu", "栃木県北部"],
      ["tochigi-nanbu", "栃木県南部"],
      ["gunma-hokubu", "群馬県北部"],
      ["gunma-nanbu", "群馬県南部"],
      ["saitama-hokubu", "埼玉県北部"],
      ["saitama-nanbu", "埼玉県南部"],
      ["saitama-chichibu", "埼玉県秩父"],
      ["chiba-hokutobu", "千葉県北東部"],
      ["chiba-hokuseibu", "千葉県北西部"],
      ["chiba-nanbu", "千葉県南部"],
      ["tokyo-23ku", "東京都２３区"],
      ["tokyo-tama-tobu", "東京都多摩東部"],
      ["tokyo-tama-seibu", "東京都多摩西部"],
      ["izu-oshima", "伊豆大島"],
      ["niijima", "新島"],
      ["kozushima", "神津島"],
      ["miyakejima", "三宅島"],
      ["hachijojima", "八丈島"],
      ["ogasawara", "小笠原"],
      ["kanagawa-tobu", "神奈川県東部"],
      ["kanagawa-seibu", "神奈川県西部"],
    ],
    epicenters: [
      ["ibaraki-oki", "茨城県沖"],
      ["saitama-chichibu-chiho", "埼玉県秩父地方"],
      ["chiba-toho-oki", "千葉県東方沖"],
      ["chiba-nanto-oki", "千葉県南東沖"],
      ["boso-hanto-nanpo-oki", "房総半島南方沖"],
      ["izu-oshima-kinkai", "伊豆大島近海"],
      ["niijima-kozushima-kinkai", "新島・神津島近海"],
      ["miyakejima-kinkai", "三宅島近海"],
      ["hachijojima-kinkai", "八丈島近海"],
      ["ogasawara-shoto-seiho-oki", "小笠原諸島西方沖"],
      ["ogasawara-shoto-toho-oki", "小笠原諸島東方沖"],
      ["chichijima-kinkai", "父島近海"],
      ["sagami-wan", "相模湾"],
      ["tokyo-wan", "東京湾"],
      ["izu-hanto-toho-oki", "伊豆半島東方沖"],
      ["hachijojima-toho-oki", "八丈島東方沖"],
      ["torishima-kinkai", "鳥島近海"],
      ["tokaido-nanpo-oki", "東海道南方沖"],
    ],
  },
  chubu: {
    prefectures: [
      ["niigata", "新潟県"],
      ["toyama", "富山県"],
      ["ishikawa", "石川県"],
      ["fukui", "福井県"],
      ["yamanashi", "山梨県"],
      ["nagano", "長野県"],
      ["gifu", "岐阜県"],
      ["shizuoka", "静岡県"],
      ["aichi", "愛知県"],
      ["mie", "三重県"],
    ],
    areas: [
      ["niigata-joetsu", "新潟県上越"],
      ["niigata-chuetsu", "新潟県中越"],
      ["niigata-kaetsu", "新潟県下越"],
      ["niigata-sado", "新潟県佐渡"],
      ["toyama-tobu", "富山県東部"],
      ["toyama-seibu", "富山県西部"],
      ["ishikawa-noto", "石川県能登"],
      ["ishikawa-kaga", "石川県加賀"],
      ["fukui-reihoku", "福井県嶺北"],
      ["fukui-reinan", "福井県嶺南"],
      ["yamanashi-chu-seibu", "山梨県中・西部"],
      ["yamanashi-tobu-fujigoko", "山梨県東部・富士五湖"],
      ["nagano-hokubu", "長野県北部"],
      ["nagano-chubu", "長野県中部"],
      ["nagano-nanbu", "長野県南部"],
      ["gifu-hida", "岐阜県飛騨"],
      ["gifu-mino-tobu", "岐阜県美濃東部"],
      ["gifu-mino-chuseibu", "岐阜県美濃中西部"],
      ["shizuoka-izu", "静岡県伊豆"],
      ["shizuoka-tobu", "静岡県東部"],
      ["shizuoka-chubu", "静岡県中部"],
      ["shizuoka-seibu", "静岡県西部"],
      ["aichi-tobu", "愛知県東部"],
      ["aichi-seibu", "愛知県西部"],
      ["mie-hokubu", "三重県北部"],
      ["mie-chubu", "三重県中部"],
      ["mie-nanbu", "三重県南部"],
    ],
    epicenters: [
      ["niigata-joetsu-chiho", "新潟県上越地方"],
      ["niigata-chuetsu-chiho", "新潟県中越地方"],
      ["niigata-kaetsu-chiho", "新潟県下越地方"],
      ["niigata-sado-chiho", "新潟県佐渡地方"],
      ["niigata-jochuetsu-oki", "新潟県上中越沖"],
      ["niigata-kaetsu-oki", "新潟県下越沖"],
      ["sado-fukin", "佐渡付近"],
      ["ishikawa-noto-chiho", "石川県能登地方"],
      ["ishikawa-kaga-chiho", "石川県加賀地方"],
      ["noto-hanto-oki", "能登半島沖"],
      ["fukui-oki", "福井県沖"],
      ["gifu-hida-chiho", "岐阜県飛騨地方"],
      ["shizuoka-izu-chiho", "静岡県伊豆地方"],
      ["suruga-wan", "駿河湾"],
      ["suruga-wan-nanpo-oki", "駿河湾南方沖"],
      ["enshu-nada", "遠州灘"],
      ["mikawa-wan", "三河湾"],
      ["ise-wan", "伊勢湾"],
      ["mie-nanto-oki", "三重県南東沖"],
      ["wakasa-wan", "若狭湾"],
      ["tokaido-nanpo-oki", "東海道南方沖"],
    ],
  },
  kinki: {
    prefectures: [
      ["shiga", "滋賀県"],
      ["kyoto", "京都府"],
      ["osaka", "大阪府"],
      ["hyogo", "兵庫県"],
      ["nara", "奈良県"],
      ["wakayama", "和歌山県"],
    ],
    areas: [
      ["shiga-hokubu", "滋賀県北部"],
      ["shiga-nanbu", "滋賀県南部"],
      ["kyoto-hokubu", "京都府北部"],
      ["kyoto-nanbu", "京都府南部"],
      ["osaka-hokubu", "大阪府北部"],
      ["osaka-nanbu", "大阪府南部"],
      ["hyogo-hokubu", "兵庫県北部"],
      ["hyogo-nantobu", "兵庫県南東部"],
      ["hyogo-nanseibu", "兵庫県南西部"],
      ["hyogo-awajishima", "兵庫県淡路島"],
      ["wakayama-hokubu", "和歌山県北部"],
      ["wakayama-nanbu", "和歌山県南部"],
    ],
    epicenters: [
      ["osaka-wan", "大阪湾"],
      ["kii-suido", "紀伊水道"],
      ["wakayama-nanpo-oki", "和歌山県南方沖"],
      ["kyoto-oki", "京都府沖"],
      ["hyogo-hoppo-oki", "兵庫県北方沖"],
      ["awajishima-fukin", "淡路島付近"],
      ["kii-hanto-nanto-oki", "紀伊半島南東沖"],
    ],
  },
  chugoku: {
    prefectures: [
      ["tottori", "鳥取県"],
      ["shimane", "島根県"],
      ["okayama", "岡山県"],
      ["hiroshima", "広島県"],
      ["yamaguchi", "山口県"],
    ],
    areas: [
      ["tottori-tobu", "鳥取県東部"],
      ["tottori-chubu", "鳥取県中部"],
      ["tottori-seibu", "鳥取県西部"],
      ["shimane-tobu", "島根県東部"],
      ["shimane-seibu", "島根県西部"],
      ["shimane-oki", "島根県隠岐"],
      ["okayama-hokubu", "岡山県北部"],
      ["okayama-nanbu", "岡山県南部"],
      ["hiroshima-hokubu", "広島県北部"],
      ["hiroshima-nantobu", "広島県南東部"],
      ["hiroshima-nanseibu", "広島県南西部"],
      ["yamaguchi-hokubu", "山口県北部"],
      ["yamaguchi-seibu", "山口県西部"],
      ["yamaguchi-tobu", "山口県東部"],
      ["yamaguchi-chubu", "山口県中部"],
    ],
    epicenters: [
      ["tottori-oki", "鳥取県沖"],
      ["shimane-ken-oki", "島根県沖"],
      ["yamaguchi-hokusei-oki", "山口県北西沖"],
      ["setonaikai-chubu", "瀬戸内海中部"],
      ["aki-nada", "安芸灘"],
      ["iyo-nada", "伊予灘"],
      ["suo-nada", "周防灘"],
      ["bungo-suido", "豊後水道"],
    ],
  },
  shikoku: {
    prefectures: [
      ["tokushima", "徳島県"],
      ["kagawa", "香川県"],
      ["ehime", "愛媛県"],
      ["kochi", "高知県"],
    ],
    areas: [
      ["tokushima-hokubu", "徳島県北部"],
      ["tokushima-nanbu", "徳島県南部"],
      ["kagawa-tobu", "香川県東部"],
      ["kagawa-seibu", "香川県西部"],
      ["ehime-toyo", "愛媛県東予"],
      ["ehime-chuyo", "愛媛県中予"],
      ["ehime-nanyo", "愛媛県南予"],
      ["kochi-tobu", "高知県東部"],
      ["kochi-chubu", "高知県中部"],
      ["kochi-seibu", "高知県西部"],
    ],
    epicenters: [
      ["tosa-wan", "土佐湾"],
      ["shikoku-oki", "四国沖"],
      ["hyuga-nada", "日向灘"],
    ],
  },
  kyushu: {
    prefectures: [
      ["fukuoka", "福岡県"],
      ["saga", "佐賀県"],
      ["nagasaki", "長崎県"],
      ["kumamoto", "熊本県"],
      ["oita", "大分県"],
      ["miyazaki", "宮崎県"],
      ["kagoshima", "鹿児島県"],
    ],
    areas: [
      ["fukuoka-fukuoka", "福岡県福岡"],
      ["fukuoka-kitakyushu", "福岡県北九州"],
      ["fukuoka-chikuho", "福岡県筑豊"],
      ["fukuoka-chikugo", "福岡県筑後"],
      ["saga-hokubu", "佐賀県北部"],
      ["saga-nanbu", "佐賀県南部"],
      ["nagasaki-hokubu", "長崎県北部"],
      ["nagasaki-nanseibu", "長崎県南西部"],
      ["nagasaki-shimabara-hanto", "長崎県島原半島"],
      ["nagasaki-tsushima", "長崎県対馬"],
      ["nagasaki-iki", "長崎県壱岐"],
      ["nagasaki-goto", "長崎県五島"],
      ["kumamoto-aso", "熊本県阿蘇"],
      ["kumamoto-kumamoto", "熊本県熊本"],
      ["kumamoto-kuma", "熊本県球磨"],
      ["kumamoto-amakusa-ashikita", "熊本県天草・芦北"],
      ["oita-hokubu", "大分県北部"],
      ["oita-chubu", "大分県中部"],
      ["oita-nanbu", "大分県南部"],
      ["oita-seibu", "大分県西部"],
      ["miyazaki-hokubu-heiyabu", "宮崎県北部平野部"],
      ["miyazaki-hokubu-yamazoi", "宮崎県北部山沿い"],
      ["miyazaki-nanbu-heiyabu", "宮崎県南部平野部"],
      ["miyazaki-nanbu-yamazoi", "宮崎県南部山沿い"],
      ["kagoshima-satsuma", "鹿児島県薩摩"],
      ["kagoshima-osumi", "鹿児島県大隅"],
      ["kagoshima-toshima-mura", "鹿児島県十島村"],
      ["kagoshima-koshikishima", "鹿児島県甑島"],
      ["kagoshima-tanegashima", "鹿児島県種子島"],
      ["kagoshima-yakushima", "鹿児島県屋久島"],
      ["kagoshima-amami-hokubu", "鹿児島県奄美北部"],
      ["kagoshima-amami-nanbu", "鹿児島県奄美南部"],
    ],
    epicenters: [
      ["fukuoka-fukuoka-chiho", "福岡県福岡地方"],
      ["fukuoka-kitakyushu-chiho", "福岡県北九州地方"],
      ["fukuoka-chikuho-chiho", "福岡県筑豊地方"],
      ["fukuoka-chikugo-chiho", "福岡県筑後地方"],
      ["kumamoto-aso-chiho", "熊本県阿蘇地方"],
      ["kumamoto-kumamoto-chiho", "熊本県熊本地方"],
      ["kumamoto-kuma-chiho", "熊本県球磨地方"],
      ["kumamoto-amakusa-ashikita-chiho", "熊本県天草・芦北地方"],
      ["kagoshima-satsuma-chiho", "鹿児島県薩摩地方"],
      ["kagoshima-osumi-chiho", "鹿児島県大隅地方"],
      ["ariake-kai", "有明海"],
      ["tachibana-wan", "橘湾"],
      ["amakusa-nada", "天草灘"],
      ["kagoshima-wan", "鹿児島湾"],
      ["satsuma-hanto-seiho-oki", "薩摩半島西方沖"],
      ["osumi-hanto-toho-oki", "大隅半島東方沖"],
      ["tanegashima-kinkai", "種子島近海"],
      ["yakushima-kinkai", "屋久島近海"],
      ["tokara-retto-kinkai", "トカラ列島近海"],
      ["amami-oshima-kinkai", "奄美大島近海"],
      ["amami-oshima-hokusei-oki", "奄美大島北西沖"],
      ["kyushu-chiho-nanto-oki", "九州地方南東沖"],
    ],
  },
  okinawa: {
    prefectures: [["okinawa", "沖縄県"]],
    areas: [
      ["okinawa-honto-hokubu", "沖縄県本島北部"],
      ["okinawa-honto-chunanbu", "沖縄県本島中南部"],
      ["okinawa-kumejima", "沖縄県久米島"],
      ["okinawa-daitojima", "沖縄県大東島"],
      ["okinawa-miyakojima", "沖縄県宮古島"],
      ["okinawa-ishigakijima", "沖縄県石垣島"],
      ["okinawa-yonagunijima", "沖縄県与那国島"],
      ["okinawa-iriomotejima", "沖縄県西表島"],
    ],
    epicenters: [
      ["okinawa-honto-kinkai", "沖縄本島近海"],
      ["okinawa-honto-hokusei-oki", "沖縄本島北西沖"],
      ["okinawa-honto-nanpo-oki", "沖縄本島南方沖"],
      ["daitojima-chiho", "大東島地方"],
      ["miyakojima-kinkai", "宮古島近海"],
      ["miyakojima-hokusei-oki", "宮古島北西沖"],
      ["ishigakijima-kinkai", "石垣島近海"],
      ["ishigakijima-hokusei-oki", "石垣島北西沖"],
      ["iriomotejima-fukin", "西表島付近"],
      ["yonagunijima-kinkai", "与那国島近海"],
      ["yonagunijima-hokusei-oki", "与那国島北西沖"],
      ["taiwan-fukin", "台湾付近"],
      ["higashi-shina-kai", "東シナ海"],
      ["okinawa-honto-hokubu-epicenter", "沖縄本島北部"],
      ["okinawa-honto-chunanbu-epicenter", "沖縄本島中南部"],
      ["kumejima", "久米島"],
      ["miyakojima-chiho", "宮古島地方"],
      ["ishigakijima-chiho", "石垣島地方"],
      ["yonagunijima-chiho", "与那国島地方"],
    ],
  },
};

/** Other spellings reports use, and the label they stand for. */
export const REGION_ALIASES: ReadonlyArray<readonly [alias: string, target: string]> = [
  ["富士五湖付近", "山梨県東部・富士五湖"],
  ["山梨東部・富士五湖", "山梨県東部・富士五湖"],
  ["神奈川西部", "神奈川県西部"],
  ["静岡東部", "静岡県東部"],
  ["長野中部", "長野県中部"],
  ["東京多摩西部", "東京都多摩西部"],
  ["東京多摩東部", "東京都多摩東部"],
  ["伊豆東方沖", "伊豆半島東方沖"],
];

export interface RegionVoiceEntry {
  id: string;
  label: string;
  /** The clip's path in the packaged files. */
  url: string;
}

export interface RegionRow extends RegionVoiceEntry {
  area: RegionArea;
  type: RegionType;
}

/** All 370 rows in table order: area by area, prefectures, then areas, then epicenter names. */
export const REGION_ROWS: readonly RegionRow[] = REGION_AREAS.flatMap((area) => {
  const table = AREA_TABLES[area];
  const rows = (type: RegionType, pairs: readonly RegionPair[]): RegionRow[] =>
    pairs.map(([id, label]) => ({ id, label, url: `${CLIP_DIR}regions/${area}/${id}.mp3`, area, type }));
  return [
    ...rows("prefecture", table.prefectures),
    ...rows("area", table.areas),
    ...rows("epicenter", table.epicenters),
  ];
});

/** NFKC, no whitespace, one kind of middle dot. */
export function normalizeRegionName(text: string): string {
  return text.normalize("NFKC").replace(/\s+/gu, "").replace(/･/gu, "・").trim();
}

const exactIndex = new Map<string, RegionVoiceEntry>();
for (const { id, label, url } of REGION_ROWS) {
  const key = normalizeRegionName(label);
  // A label listed in two areas keeps its first row.
  if (!exactIndex.has(key)) exactIndex.set(key, { id, label, url });
}
for (const [alias, target] of REGION_ALIASES) {
  const entry = exactIndex.get(normalizeRegionName(target));
  if (entry) exactIndex.set(normalizeRegionName(alias), entry);
}

// Longest label first, so a name matches the most specific row; the sort is stable.
const partialList = REGION_ROWS.map(({ id, label, url }) => ({
  entry: { id, label, url },
  key: normalizeRegionName(label),
  length: [...label].length,
})).sort((a, b) => b.length - a.length);

const NO_PLACE = new Set(["", "震源調査中", "震源地不明", "不明"]);

/** The region clip for a place name, exact (labels and aliases) before partial; null when none fits. */
export function findRegionVoice(name: string | null | undefined): RegionVoiceEntry | null {
  const key = normalizeRegionName(name ?? "");
  if (NO_PLACE.has(key)) return null;
  const exact = exactIndex.get(key);
  if (exact) return exact;
  return partialList.find((row) => key.includes(row.key) || row.key.includes(key))?.entry ?? null;
}

// ---- sequences -------------------------------------------------------------

type VoiceInput = Pick<
  NotificationCandidate,
  "type" | "soundTarget" | "characterVoiceRegionName" | "characterVoiceEarthquakeKind"
>;

function regionOf(candidate: VoiceInput): RegionVoiceEntry | null {
  return candidate.type === "earthquake" ? findRegionVoice(candidate.characterVoiceRegionName) : null;
}

/** Whether the candidate is an earthquake whose place has a region clip. */
export function hasRegionVoice(candidate: VoiceInput): boolean {
  return regionOf(candidate) !== null;
}

/** The phrase that stands for the candidate when no region is said; null: the candidate has no voice. */
export function characterVoiceKey(candidate: VoiceInput): VoiceCatalogueKey | null {
  if (candidate.type === "earthquake") {
    const intensity = candidate.soundTarget.intensity;
    const strong = intensity !== null && intensityRank(intensity) >= intensityRank("4");
    return candidate.characterVoiceEarthquakeKind === "eew" || strong ? "intensity4OrMore" : "earthquakeInfo";
  }
  if (candidate.type === "tsunami") {
    switch (candidate.soundTarget.tsunamiGrade) {
      case "major_tsunami_warning":
        return "majorTsunamiWarning";
      case "tsunami_warning":
        return "tsunamiWarning";
      case "tsunami_advisory":
        return "tsunamiAdvisory";
      default:
        return null;
    }
  }
  return null;
}

/** Region, what happened there, the maximum intensity for a strong quake, the screen request; empty without a region clip. */
export function buildRegionVoiceSequence(candidate: VoiceInput): string[] {
  const region = regionOf(candidate);
  if (!region) return [];
  const { checkScreen } = VOICE_CATALOGUE;
  switch (candidate.characterVoiceEarthquakeKind) {
    case "eew":
      return [region.url, VOICE_CATALOGUE.deKinkyuJishinSokuhoDesu, checkScreen];
    case "strong": {
      const intensity = candidate.soundTarget.intensity;
      const intensityClip = intensity === null ? undefined : INTENSITY_VOICE_CLIPS[intensity];
      const maximum = intensityClip ? [VOICE_CATALOGUE.saidaiShindo, intensityClip] : [];
      return [region.url, VOICE_CATALOGUE.deTsuyoiJishinDesu, ...maximum, checkScreen];
    }
    default:
      return [region.url, VOICE_CATALOGUE.deJishinDesu, checkScreen];
  }
}

/** The clips the voice plays for a candidate, in order; empty when it has no voice. */
export function buildVoiceSequence(candidate: VoiceInput): string[] {
  const key = characterVoiceKey(candidate);
  if (key === null) return [];
  const region = buildRegionVoiceSequence(candidate);
  return region.length > 0 ? region : [VOICE_CATALOGUE[key], VOICE_CATALOGUE.checkScreen];
}
