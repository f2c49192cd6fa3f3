resource "zarvok_dns_zone" "_" {
  name   = "_"
  zone   = "."
  public = true
}

resource "zarvok_dns_recordset" "_-NS" {
  zone_id = zarvok_dns_zone._.id
  name    = "."
  type    = "NS"
  ttl     = "3600000"
  data    = ["A.ROOT-SERVERS.NET.", "B.ROOT-SERVERS.NET.", "C.ROOT-SERVERS.NET.", "D.ROOT-SERVERS.NET.", "E.ROOT-SERVERS.NET.", "F.ROOT-SERVERS.NET.", "G.ROOT-SERVERS.NET.", "H.ROOT-SERVERS.NET.", "I.ROOT-SERVERS.NET.", "J.ROOT-SERVERS.NET.", "K.ROOT-SERVERS.NET.", "L.ROOT-SERVERS.NET.", "M.ROOT-SERVERS.NET."]
}

resource "zarvok_dns_recordset" "a-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "a.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["198.41.0.4"]
}

resource "zarvok_dns_recordset" "a-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "a.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:503:ba3e::2:30"]
}

resource "zarvok_dns_recordset" "b-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "b.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["170.247.170.2"]
}

resource "zarvok_dns_recordset" "b-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "b.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2801:1b8:10::b"]
}

resource "zarvok_dns_recordset" "c-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "c.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["192.33.4.12"]
}

resource "zarvok_dns_recordset" "c-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "c.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:500:2::c"]
}

resource "zarvok_dns_recordset" "d-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "d.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["199.7.91.13"]
}

resource "zarvok_dns_recordset" "d-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "d.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:500:2d::d"]
}

resource "zarvok_dns_recordset" "e-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "e.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["192.203.230.10"]
}

resource "zarvok_dns_recordset" "e-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "e.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:500:a8::e"]
}

resource "zarvok_dns_recordset" "f-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "f.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["192.5.5.241"]
}

resource "zarvok_dns_recordset" "f-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "f.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:500:2f::f"]
}

resource "zarvok_dns_recordset" "g-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "g.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["192.112.36.4"]
}

resource "zarvok_dns_recordset" "g-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "g.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:500:12::d0d"]
}

resource "zarvok_dns_recordset" "h-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "h.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["198.97.190.53"]
}

resource "zarvok_dns_recordset" "h-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "h.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:500:1::53"]
}

resource "zarvok_dns_recordset" "i-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "i.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["192.36.148.17"]
}

resource "zarvok_dns_recordset" "i-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "i.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:7fe::53"]
}

resource "zarvok_dns_recordset" "j-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "j.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["192.58.128.30"]
}

resource "zarvok_dns_recordset" "j-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "j.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:503:c27::2:30"]
}

resource "zarvok_dns_recordset" "k-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "k.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["193.0.14.129"]
}

resource "zarvok_dns_recordset" "k-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "k.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:7fd::1"]
}

resource "zarvok_dns_recordset" "l-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "l.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["199.7.83.42"]
}

resource "zarvok_dns_recordset" "l-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "l.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:500:9f::42"]
}

resource "zarvok_dns_recordset" "m-root-servers-net-A" {
  zone_id = zarvok_dns_zone._.id
  name    = "m.root-servers.net."
  type    = "A"
  ttl     = "3600000"
  data    = ["202.12.27.33"]
}

resource "zarvok_dns_recordset" "m-root-servers-net-AAAA" {
  zone_id = zarvok_dns_zone._.id
  name    = "m.root-servers.net."
  type    = "AAAA"
  ttl     = "3600000"
  data    = ["2001:dc3::35"]
}
