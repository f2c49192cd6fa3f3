resource "zarvok_dns_zone" "_127-in-addr-arpa" {
  name   = "_127-in-addr-arpa"
  zone   = "127.in-addr.arpa."
  public = true
}

#  Serial  Refresh  Retry  Expire  Negative Cache TTL
resource "zarvok_dns_recordset" "_127-in-addr-arpa-SOA" {
  zone_id = zarvok_dns_zone._127-in-addr-arpa.id
  name    = "127.in-addr.arpa."
  type    = "SOA"
  ttl     = "604800"
  data    = ["localhost. root.localhost. 1 604800 86400 2419200 604800"]
}

resource "zarvok_dns_recordset" "_127-in-addr-arpa-NS" {
  zone_id = zarvok_dns_zone._127-in-addr-arpa.id
  name    = "127.in-addr.arpa."
  type    = "NS"
  ttl     = "604800"
  data    = ["localhost."]
}

resource "zarvok_dns_recordset" "_1-0-0-127-in-addr-arpa-PTR" {
  zone_id = zarvok_dns_zone._127-in-addr-arpa.id
  name    = "1.0.0.127.in-addr.arpa."
  type    = "PTR"
  ttl     = "604800"
  data    = ["localhost."]
}
